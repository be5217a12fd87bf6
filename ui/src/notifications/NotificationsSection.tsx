// "Notificações": mute everything, the sound and the system popup.
import { useEffect } from "react";
import { Callout } from "../base/dialogs/Callout";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { SectionHeader, SettingRow, Switch } from "../base/controls/settings_controls";
import { clearPopupNotice, toggleMuted, togglePopup, toggleSound } from "./notification_prefs";

export function NotificationsSection() {
  const prefs = useUiState((state) => state.notifications);
  useEffect(() => clearPopupNotice, []);
  const reason = prefs.muted ? translate("notifications.mutedReason") : null;
  return (
    <section className="settings-section" data-testid="settings-notifications">
      <SectionHeader title={translate("settings.section.notifications")} subtitle={translate("notifications.subtitle")} />
      <SettingRow label={translate("notifications.muted")}>
        <Switch label={translate("notifications.muted")} checked={prefs.muted} onChange={() => void toggleMuted()} testId="notifications-muted" />
      </SettingRow>
      <SettingRow label={translate("notifications.sound")}>
        <Switch
          label={translate("notifications.sound")}
          checked={prefs.sound}
          reason={reason}
          onChange={() => void toggleSound()}
          testId="notifications-sound"
        />
      </SettingRow>
      <SettingRow label={translate("notifications.popup")}>
        <Switch
          label={translate("notifications.popup")}
          checked={prefs.popup}
          reason={reason}
          onChange={() => void togglePopup()}
          testId="notifications-popup"
        />
      </SettingRow>
      {prefs.popupNotice && <Callout variant="warning" role="alert" title={translate("notifications.popupDenied")} />}
    </section>
  );
}
