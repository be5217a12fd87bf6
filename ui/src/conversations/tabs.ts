// The conversation tabs: at most five, the active one's session in the store's `session` slice,
// the others' saved in their tab records.
import { uiStore } from "../base/store";
import { emptySession, newConversationTab, unboundTabFields, type ConversationTab, type SessionState } from "./session_state";

export const TAB_LIMIT = 5;

export interface StartClaim {
  sessionId: string;
  project: string;
  command: string;
  worktree: ConversationTab["worktree"];
  resumed?: boolean;
  conversationId: string | null;
  conversationTitle?: string | null;
}

/** Whether a session state is fresh: no interface id and not active. */
export function isFresh(session: SessionState): boolean {
  return session.appSessionId === null && !session.active;
}

/** The session a tab holds: the store's for the active tab, else the tab's saved one. */
export function sessionOfTab(tab: ConversationTab): SessionState {
  const state = uiStore.getState();
  if (tab.id === state.tabs.activeId) return state.session;
  return tab.session ?? emptySession();
}

export function activeTab(): ConversationTab | null {
  const { tabs } = uiStore.getState();
  return tabs.items.find((tab) => tab.id === tabs.activeId) ?? null;
}

/** Makes the tab active; the active one keeps its session, intent and engine in its record. */
export function switchTab(id: string): void {
  const { tabs, session, ui } = uiStore.getState();
  if (tabs.activeId === id) return;
  const chosen = tabs.items.find((tab) => tab.id === id);
  if (!chosen) return;
  const items = tabs.items.map((tab) => {
    if (tab.id === tabs.activeId) {
      return {
        ...tab,
        session,
        commandScreen: ui.commandScreen,
        engine: ui.sessionEngine as ConversationTab["engine"],
        sessionId: session.appSessionId ?? tab.sessionId,
        project: session.project ?? tab.project,
      };
    }
    if (tab.id === id) {
      const { session: _saved, ...rest } = tab;
      return rest;
    }
    return tab;
  });
  uiStore.setState({
    tabs: { items, activeId: id },
    session: chosen.session ?? emptySession(),
    ui: { ...ui, commandScreen: chosen.commandScreen, sessionEngine: chosen.engine },
  });
}

/** Opens a fresh tab and makes it active; null when five are open. */
export function openTab(): string | null {
  const { tabs, ui } = uiStore.getState();
  if (tabs.items.length >= TAB_LIMIT) return null;
  const tab = newConversationTab(null, ui.sessionEngine as ConversationTab["engine"]);
  uiStore.setSlice("tabs", { items: [...tabs.items, tab] });
  switchTab(tab.id);
  return tab.id;
}

/** One fresh tab with the current intent and engine, and a fresh session. */
export function resetTabs(): void {
  const { ui } = uiStore.getState();
  const tab = newConversationTab(ui.commandScreen, ui.sessionEngine as ConversationTab["engine"]);
  uiStore.setState({ tabs: { items: [tab], activeId: tab.id }, session: emptySession() });
}

/** Removes a tab (after the panel's confirmation); the last tab is reset instead. */
export function closeTab(id: string): void {
  const { tabs } = uiStore.getState();
  const index = tabs.items.findIndex((tab) => tab.id === id);
  if (index < 0) return;
  if (tabs.items.length === 1) {
    resetTabs();
    return;
  }
  if (tabs.activeId === id) {
    const neighbour = tabs.items[index + 1] ?? tabs.items[index - 1];
    switchTab(neighbour.id);
  }
  uiStore.setSlice("tabs", (current) => ({ items: current.items.filter((tab) => tab.id !== id) }));
}

/** Whether the tab holds no session: none started, none starting, none saved in its record. */
function isFreeTab(tab: ConversationTab): boolean {
  return tab.sessionId === null && isFresh(sessionOfTab(tab));
}

/**
 * Selects the first tab without a session (the active one stays when it is that tab), or opens
 * a new one while fewer than five are open.
 */
export function selectFreeOrNewTab(): void {
  const free = uiStore.getState().tabs.items.find(isFreeTab);
  if (free) switchTab(free.id);
  else openTab();
}

/** Whether the active tab already holds a session. */
export function activeTabHasSession(): boolean {
  return !isFresh(uiStore.getState().session);
}

function updateTab(id: string, patch: Partial<ConversationTab>): void {
  uiStore.setSlice("tabs", (current) => ({
    items: current.items.map((tab) => (tab.id === id ? { ...tab, ...patch } : tab)),
  }));
}

/**
 * The tab a start goes into: the active one when fresh, else a new one (null at the limit, and
 * the start is abandoned). The session becomes `starting` with the start's id and command.
 */
export function claimTab(claim: StartClaim): string | null {
  const before = uiStore.getState();
  const previousId = before.tabs.activeId;
  const pendingFirstMessage = before.session.pendingFirstMessage;
  if (!isFresh(before.session)) {
    if (openTab() === null) return null;
  }
  const { tabs, session } = uiStore.getState();
  const id = tabs.activeId;
  if (id !== previousId) {
    uiStore.setSlice("tabs", (current) => ({
      items: current.items.map((tab) =>
        tab.id === previousId && tab.session ? { ...tab, session: { ...tab.session, pendingFirstMessage: null } } : tab,
      ),
    }));
  }
  uiStore.setSlice("session", {
    ...session,
    starting: true,
    blocked: null,
    appSessionId: claim.sessionId,
    command: claim.command,
    pendingFirstMessage,
  });
  updateTab(id, {
    sessionId: claim.sessionId,
    project: claim.project,
    worktree: claim.worktree,
    resumed: claim.resumed ?? false,
    firstMessageSent: false,
    rejection: null,
    conversationId: claim.conversationId,
    historyNotice: null,
    conversationTitle: claim.conversationTitle ?? null,
  });
  return id;
}

function tabOfSession(appSessionId: string): ConversationTab | null {
  const { tabs, session } = uiStore.getState();
  return (
    tabs.items.find((tab) =>
      tab.id === tabs.activeId ? session.appSessionId === appSessionId : tab.session?.appSessionId === appSessionId || tab.sessionId === appSessionId,
    ) ?? null
  );
}

function clearedTab(tab: ConversationTab): Partial<ConversationTab> {
  return {
    ...unboundTabFields(),
    session: tab.session ? emptySession() : undefined,
  };
}

/** Gives back the tab of a start the core refused outright: back to the previous tab, or fresh again. */
export function releaseTab(appSessionId: string, previousTabId: string): void {
  const tab = tabOfSession(appSessionId);
  if (!tab) return;
  const { tabs } = uiStore.getState();
  const previousExists = tabs.items.some((item) => item.id === previousTabId);
  if (tab.id !== previousTabId && previousExists) {
    if (tabs.activeId === tab.id) switchTab(previousTabId);
    uiStore.setSlice("tabs", (current) => ({ items: current.items.filter((item) => item.id !== tab.id) }));
    return;
  }
  updateTab(tab.id, clearedTab(tab));
  if (uiStore.getState().tabs.activeId === tab.id) uiStore.setSlice("session", emptySession());
}

/** The tab's start was refused: its session becomes fresh with the block, the tab shows the reason. */
export function rejectTab(id: string, reason: unknown, blocked: unknown): void {
  const { tabs } = uiStore.getState();
  const tab = tabs.items.find((item) => item.id === id);
  if (!tab) return;
  const session = { ...emptySession(), blocked };
  updateTab(id, { ...clearedTab(tab), rejection: reason, ...(tabs.activeId === id ? {} : { session }) });
  if (tabs.activeId === id) uiStore.setSlice("session", session);
}
