// "Aparência e perfil": profile, start mode, technical details and the assistant's tool commands.
import { applyProfile, setHideToolCommands, setStartMode, setTechnicalDetails } from "../base/profile";
import { useUiState } from "../base/store";
import type { Profile, StartMode } from "../base/store_state";
import { translate } from "../base/translate";
import { RadioGroup, SectionHeader, SettingRow, Switch } from "../base/controls/settings_controls";

const ignore = () => undefined;

export function AppearanceSection() {
  const ui = useUiState((state) => state.ui);
  const profiles = (["guiado", "desenvolvedor"] as const).map((value) => ({ value, label: translate(`appearance.profile.${value}`) }));
  const modes = (["inicio", "codigo"] as const).map((value) => ({ value, label: translate(`appearance.startMode.${value}`) }));
  return (
    <section className="settings-section" data-testid="settings-appearance">
      <SectionHeader title={translate("settings.section.appearance")} subtitle={translate("appearance.subtitle")} />
      <SettingRow label={translate("appearance.profile")} hint={translate("appearance.profile.hint")}>
        <RadioGroup
          label={translate("appearance.profile")}
          options={profiles}
          value={ui.profile}
          onChange={(value) => applyProfile(value as Profile).catch(ignore)}
          testId="settings-profile"
        />
      </SettingRow>
      <SettingRow label={translate("appearance.startMode")} hint={translate("appearance.startMode.hint")}>
        <RadioGroup
          label={translate("appearance.startMode")}
          options={modes}
          value={ui.startMode}
          onChange={(value) => setStartMode(value as StartMode).catch(ignore)}
          testId="settings-start-mode"
        />
      </SettingRow>
      <SettingRow label={translate("appearance.technical")} hint={translate("appearance.technical.hint")}>
        <Switch
          label={translate("appearance.technical")}
          checked={ui.technicalDetails}
          onChange={() => setTechnicalDetails(!ui.technicalDetails).catch(ignore)}
          testId="settings-technical-details"
        />
      </SettingRow>
      <SettingRow label={translate("appearance.toolCommands")} hint={translate("appearance.toolCommands.hint")}>
        <Switch
          label={translate("appearance.toolCommands")}
          checked={!ui.hideToolCommands}
          onChange={() => setHideToolCommands(!ui.hideToolCommands).catch(ignore)}
          testId="settings-show-tool-commands"
        />
      </SettingRow>
    </section>
  );
}
