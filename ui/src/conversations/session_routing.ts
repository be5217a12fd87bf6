// Routing each core event to the conversation it concerns and applying the reducer there.
import { isCoreEvent, textField, type CoreEvent } from "../base/core/core_event";
import { uiStore } from "../base/store";
import { isResuming, sessionReducer, type SessionChange } from "./session_reducer";
import type { ConversationTab, SessionState } from "./session_state";
import { rejectTab } from "./tabs";

export const SESSION_EVENT_TYPES: ReadonlySet<string> = new Set([
  "session.started",
  "session.tasks",
  "session.model",
  "message.text",
  "tool.use",
  "permission.auto",
  "session.autoEnd",
  "session.turn",
  "session.message",
  "ask.user",
  "permission.request",
  "session.waiting",
  "session.blocked",
  "session.result",
  "command.artifacts",
  "command.diff",
  "engines.status",
]);

const START_REFUSED = "session.start recusado:";

/** Whether the session reducer takes this event at all. */
export function isSessionEvent(event: CoreEvent): boolean {
  if (event.type === "error") return event.context === "session" || event.context === "command";
  return SESSION_EVENT_TYPES.has(event.type);
}

/** The tab holding the session with this interface id, with that session. */
export function findSessionTab(appSessionId: string): { tab: ConversationTab; session: SessionState; active: boolean } | null {
  const { tabs, session } = uiStore.getState();
  for (const tab of tabs.items) {
    const active = tab.id === tabs.activeId;
    const held = active ? session : tab.session;
    if (held && held.appSessionId === appSessionId) return { tab, session: held, active };
  }
  return null;
}

type Update = SessionChange | ((state: SessionState) => SessionChange);

function carried(state: SessionState): Partial<ConversationTab> {
  const patch: Partial<ConversationTab> = {};
  if (state.appSessionId) patch.sessionId = state.appSessionId;
  if (state.project) patch.project = state.project;
  return patch;
}

/**
 * Applies a change to the session with this interface id, wherever it lives; a fresh active
 * session adopts it when `adopt` is set and no tab holds it. Answers the changed tab's id or null.
 */
export function applySessionUpdate(appSessionId: string, update: Update, adopt = false): string | null {
  const state = uiStore.getState();
  let found = findSessionTab(appSessionId);
  if (!found) {
    const fresh = state.session.appSessionId === null && !state.session.active;
    if (!adopt || !fresh) return null;
    const tab = state.tabs.items.find((item) => item.id === state.tabs.activeId);
    if (!tab) return null;
    found = { tab, session: state.session, active: true };
  }
  const change = typeof update === "function" ? update(found.session) : update;
  const next = { ...found.session, ...change };
  const tab = found.tab;
  const patch = carried(next);
  if (found.active) {
    uiStore.setState({ session: next });
    // The tab record changes only when the session's id or project is new to it.
    if (Object.entries(patch).every(([key, value]) => tab[key as keyof ConversationTab] === value)) return tab.id;
  } else {
    patch.session = next;
  }
  uiStore.setSlice("tabs", (current) => ({
    items: current.items.map((item) => (item.id === tab.id ? { ...item, ...patch } : item)),
  }));
  return tab.id;
}

/** Applies the reducer to every conversation: the active session and every tab's saved one. */
function reduceEverywhere(event: CoreEvent): void {
  const { tabs, session } = uiStore.getState();
  uiStore.setState({
    session: { ...session, ...sessionReducer(session, event) },
    tabs: {
      ...tabs,
      items: tabs.items.map((tab) =>
        tab.id !== tabs.activeId && tab.session ? { ...tab, session: { ...tab.session, ...sessionReducer(tab.session, event) } } : tab,
      ),
    },
  });
}

/** Routes one core event to the conversation it belongs to and reduces it there. */
export function routeSessionEvent(event: unknown): void {
  if (!isCoreEvent(event) || !isSessionEvent(event)) return;
  if (event.type === "engines.status") {
    reduceEverywhere(event);
    return;
  }
  const sessionId = textField(event, "sessionId");
  if (sessionId === null) {
    if (event.type === "error") {
      const session = uiStore.getState().session;
      uiStore.setSlice("session", { ...session, ...sessionReducer(session, event) });
    }
    return;
  }
  const owner = findSessionTab(sessionId);
  const wasResuming = owner ? isResuming(owner.session) : false;
  const project = textField(event, "project");
  if (event.type === "session.result" && project !== null) {
    const { ui } = uiStore.getState();
    if (project in ui.attachmentsByProject) {
      const { [project]: _removed, ...rest } = ui.attachmentsByProject;
      uiStore.setSlice("ui", { attachmentsByProject: rest });
    }
  }
  const tabId = applySessionUpdate(sessionId, (state) => sessionReducer(state, event), event.type === "session.started");
  if (tabId === null) return;
  if (event.type === "session.started") {
    const engine = textField(event, "engine");
    const { ui } = uiStore.getState();
    if (engine !== null && engine in ui.nextSessionModels) {
      const { [engine]: _chosen, ...rest } = ui.nextSessionModels;
      uiStore.setSlice("ui", { nextSessionModels: rest });
    }
    uiStore.setSlice("tabs", (current) => ({
      items: current.items.map((tab) => (tab.id === tabId && tab.conversationId === null ? { ...tab, conversationId: sessionId } : tab)),
    }));
  }
  if (wasResuming) return;
  const message = textField(event, "message") ?? "";
  if (event.type === "session.blocked") rejectTab(tabId, event.reason ?? null, event);
  else if (event.type === "error" && event.context === "session" && message.startsWith(START_REFUSED)) {
    rejectTab(tabId, message, null);
  }
}

