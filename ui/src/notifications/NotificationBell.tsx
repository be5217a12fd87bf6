// The top bar's bell: the unread count and the notification centre under it.
import { useRef } from "react";
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { badgeText, toggleCenter, unreadCount } from "./notification_center";
import { NotificationPanel } from "./NotificationPanel";

export function bellLabel(count: number): string {
  if (count === 0) return translate("notifications.bell");
  return count === 1 ? translate("notifications.bell.one") : translate("notifications.bell.many", { count });
}

export function NotificationBell() {
  const count = useUiState((state) => unreadCount(state.notificationCenter.items));
  const open = useUiState((state) => state.notificationCenter.open);
  const bell = useRef<HTMLButtonElement>(null);
  const label = bellLabel(count);
  return (
    <div data-topbar="notifications" className="notification-anchor">
      <Button
        ref={bell}
        variant="ghost"
        className="icon-button notification-bell"
        data-testid="notification-bell"
        aria-label={label}
        title={label}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={toggleCenter}
      >
        <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
          <path d="M3.5 10V6.5a3.5 3.5 0 017 0V10l1 1h-9zM5.8 12.2a1.3 1.3 0 002.4 0" fill="none" stroke="currentColor" strokeWidth="1.3" />
        </svg>
        {count > 0 && (
          <span className="notification-count rounded-full text-11" data-testid="notification-count" aria-hidden="true">
            {badgeText(count)}
          </span>
        )}
      </Button>
      {open && <NotificationPanel bell={bell} />}
    </div>
  );
}
