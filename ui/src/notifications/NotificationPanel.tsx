// The notification centre under the bell: this window's notices, newest first.
import { useEffect, useId, useLayoutEffect, useRef, type KeyboardEvent, type RefObject } from "react";
import { usePopupPlacement } from "../base/controls/usePopupPlacement";
import { Button } from "../base/dialogs/Button";
import { openSettings } from "../base/navigation";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { centerItems, closeCenter, markAllRead } from "./notification_center";

// Made on first use: building a formatter costs several milliseconds, and this module loads with the page.
let timeFormat: Intl.DateTimeFormat | null = null;
const formatTime = (at: number) => (timeFormat ??= new Intl.DateTimeFormat("pt-BR", { hour: "2-digit", minute: "2-digit" })).format(at);

export function NotificationPanel({ bell }: { bell: RefObject<HTMLButtonElement | null> }) {
  const items = centerItems(useUiState((state) => state.notificationCenter.items));
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  usePopupPlacement(panel, true, { anchor: bell, align: "end" });

  useLayoutEffect(() => {
    panel.current?.focus();
    const box = panel.current;
    return () => {
      if (box && box.contains(document.activeElement)) bell.current?.focus();
    };
  }, [bell]);

  useEffect(() => {
    const outside = (event: PointerEvent) => {
      const target = event.target as Node;
      if (panel.current?.contains(target) || bell.current?.contains(target)) return;
      closeCenter();
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [bell]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    bell.current?.focus();
    closeCenter();
  };
  const anyUnread = items.some((item) => !item.read);
  return (
    <div
      ref={panel}
      role="dialog"
      aria-labelledby={titleId}
      tabIndex={-1}
      className="notification-panel bg-panel border-strong rounded-card-lg"
      data-testid="notification-panel"
      onKeyDown={onKeyDown}
    >
      <header className="notification-panel-header">
        <h2 id={titleId} className="text-13 font-semibold text-strong">
          {translate("notifications.panel.title")}
        </h2>
        {items.length > 0 && (
          <Button variant="ghost" className="text-12" data-testid="notification-mark-read" disabled={!anyUnread} onClick={markAllRead}>
            {translate("notifications.panel.markRead")}
          </Button>
        )}
      </header>
      {items.length === 0 ? (
        <div className="notification-empty text-12 text-2" data-testid="notification-empty">
          <p>{translate("notifications.panel.empty")}</p>
          <Button
            onClick={() => {
              closeCenter();
              openSettings("notifications");
            }}
          >
            {translate("notifications.panel.configure")}
          </Button>
        </div>
      ) : (
        <ul className="notification-list">
          {[...items].reverse().map((item) => (
            <li key={item.id} className="notification-item" data-testid="notification-item" data-kind={item.kind} data-read={item.read}>
              <span className={item.read ? "notification-dot read" : "notification-dot"} aria-hidden="true" />
              <div className="notification-text">
                <div className="notification-meta text-11 text-3">
                  <span>{translate(`notifications.kind.${item.kind}`)}</span>
                  <time dateTime={new Date(item.at).toISOString()}>{formatTime(item.at)}</time>
                  {!item.read && <span className="sr-only">{translate("notifications.panel.unread")}</span>}
                </div>
                <div className="text-13 text-strong">{item.title}</div>
                {item.body && <div className="text-12 text-2">{item.body}</div>}
              </div>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
