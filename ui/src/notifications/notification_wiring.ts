// Connects the window's notification dispatcher to the core client, the store and the window's
// focus.
import { switchTab } from "../conversations";
import { onWindowFocus } from "../base/adapter";
import { installCoreHook } from "../base/core/core_hooks";
import { uiStore } from "../base/store";
import { NotificationDispatcher, windowEffects } from "./notification_dispatcher";

/** Brings forward the conversation tab that holds the session with this interface id. */
function activateSessionTab(sessionId: string): void {
  const { tabs, session } = uiStore.getState();
  const tab = tabs.items.find((candidate) =>
    candidate.id === tabs.activeId ? session.appSessionId === sessionId : candidate.sessionId === sessionId,
  );
  if (tab) switchTab(tab.id);
}

let dispatcher: NotificationDispatcher | null = null;

/** The window's dispatcher, made once for the life of the page. */
export function notificationDispatcher(): NotificationDispatcher {
  dispatcher ??= new NotificationDispatcher(windowEffects(activateSessionTab));
  return dispatcher;
}

/** Hands core events and user actions to the dispatcher; answers the function that stops it. */
export function startNotifications(): () => void {
  const target = notificationDispatcher();
  const removers = [
    installCoreHook("notifyEvent", (event) => target.onEvent(event)),
    installCoreHook("userEndedSession", (project, sessionId) => target.markUserEnded(project, sessionId)),
    installCoreHook("requestAnswered", (sessionId, requestId) => target.markAnswered(sessionId, requestId)),
    onWindowFocus(() => target.onFocus()),
  ];
  let loaded = uiStore.getState().notifications.loaded;
  removers.push(
    uiStore.subscribe(() => {
      const now = uiStore.getState().notifications.loaded;
      if (now && !loaded) target.flush();
      loaded = now;
    }),
  );
  return () => removers.forEach((remove) => remove());
}
