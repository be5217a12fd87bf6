// Ending conversations that the core will never end: when the core stopped, or when the window
// left their project. Each ends as if the core had answered a failed `session.result`, after its
// undelivered messages came back to the composer.
import { recordRunsLostWithCore } from "./history_recorder";
import { onCoreDown } from "../base/core/core_client";
import { dispatchLocalEvent } from "../base/core/core_dispatch";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { applySessionUpdate } from "./session_routing";
import type { SessionState } from "./session_state";

const UNDELIVERED = new Set(["pending", "queued", "sent"]);

export interface LiveConversation {
  appSessionId: string;
  project: string;
  session: SessionState;
}

/** Every conversation that is starting or active, with the project it runs in. */
export function liveConversations(): LiveConversation[] {
  const { tabs, session } = uiStore.getState();
  const live: LiveConversation[] = [];
  for (const tab of tabs.items) {
    const held = tab.id === tabs.activeId ? session : tab.session;
    if (!held || !(held.active || held.starting) || !held.appSessionId) continue;
    const project = held.project ?? tab.project;
    if (project) live.push({ appSessionId: held.appSessionId, project, session: held });
  }
  return live;
}

/** Ends the conversations locally; `lastError` is what their sessions show afterwards. */
export function endConversations(conversations: readonly LiveConversation[], lastError: string | null): void {
  for (const { appSessionId, project, session } of conversations) {
    for (const [messageId, entry] of Object.entries(session.messages)) {
      if (!UNDELIVERED.has(entry.state)) continue;
      dispatchLocalEvent({ type: "session.message", sessionId: appSessionId, project, messageId, state: "returned", text: entry.text });
    }
    const result: Record<string, unknown> & { type: string } = { type: "session.result", sessionId: appSessionId, project, is_error: true };
    if (session.sessionId) result.session_id = session.sessionId;
    dispatchLocalEvent(result);
    applySessionUpdate(appSessionId, (current) => ({
      starting: false,
      active: false,
      busy: false,
      pendingFirstMessage: null,
      composerInbox: current.pendingFirstMessage ? [...current.composerInbox, current.pendingFirstMessage] : current.composerInbox,
      ...(lastError === null ? {} : { lastError }),
    }));
  }
}

/** Follows the core's termination for the life of the window: conversations and open runs end. */
export function endWorkOnCoreDown(): () => void {
  return onCoreDown(() => {
    endConversations(liveConversations(), translate("session.coreDown"));
    recordRunsLostWithCore();
  });
}
