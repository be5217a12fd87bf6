// Choosing the conversation tab the next conversation starts in.
import { uiStore } from "../shell/store";
import { translate } from "../shell/translate";
import { emptySession, newConversationTab, type ConversationTab } from "./session_state";

export const TAB_LIMIT = 5;

function hasSession(tab: ConversationTab, activeId: string): boolean {
  const state = uiStore.getState();
  if (tab.id === activeId) return state.session.sessionId !== null || state.session.appSessionId !== null;
  return tab.sessionId !== null || !!tab.session?.sessionId || !!tab.session?.appSessionId;
}

/** Makes the tab active: the active session goes back to its tab, the tab's session becomes the store's. */
export function selectTab(id: string): void {
  const { tabs, session } = uiStore.getState();
  if (tabs.activeId === id || !tabs.items.some((tab) => tab.id === id)) return;
  const items = tabs.items.map((tab) => (tab.id === tabs.activeId ? { ...tab, session } : tab));
  const chosen = items.find((tab) => tab.id === id)!;
  uiStore.setState({ tabs: { items, activeId: id }, session: chosen.session ?? emptySession() });
}

/** Whether the active tab already holds a session. */
export function activeTabHasSession(): boolean {
  const { tabs } = uiStore.getState();
  const active = tabs.items.find((tab) => tab.id === tabs.activeId);
  return !!active && hasSession(active, tabs.activeId);
}

/** Selects a tab without a session, or opens a new one while fewer than five are open. */
export function selectFreeOrNewTab(): void {
  const { tabs, ui } = uiStore.getState();
  const free = tabs.items.find((tab) => tab.id !== tabs.activeId && !hasSession(tab, tabs.activeId));
  if (free) {
    selectTab(free.id);
    return;
  }
  if (tabs.items.length >= TAB_LIMIT) return;
  const tab = newConversationTab(ui.commandScreen, ui.sessionEngine as ConversationTab["engine"]);
  uiStore.setState((state) => ({ tabs: { ...state.tabs, items: [...state.tabs.items, tab] } }));
  selectTab(tab.id);
}

/**
 * Why a conversation cannot start now, for the reasons this window knows without a core: no
 * project open, or five tabs open while the active one already holds a session. Null when none.
 */
export function conversationStartReason(): string | null {
  const state = uiStore.getState();
  if (!state.project.current) return translate("project.none.reason");
  if (activeTabHasSession() && state.tabs.items.length >= TAB_LIMIT) {
    return translate("conversation.tabLimit");
  }
  return null;
}
