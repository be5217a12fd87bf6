// Where a new conversation of a kind begins: its start composer, in a tab that holds none.
import { focusCommandScreen } from "../base/navigation";
import type { StoreState } from "../base/store_state";
import { translate } from "../base/translate";
import { activeTabHasSession, isFresh, selectFreeOrNewTab, TAB_LIMIT } from "./tabs";

/**
 * Why no tab can take a new conversation now (every tab holds one and no more may open); null
 * when the active tab, another free one or a new one can.
 */
export function newConversationBlockedReason(state: StoreState): string | null {
  const { tabs, session } = state;
  if (isFresh(session) || tabs.items.length < TAB_LIMIT) return null;
  const otherFree = tabs.items.some((tab) => tab.id !== tabs.activeId && tab.sessionId === null && (!tab.session || isFresh(tab.session)));
  return otherFree ? null : translate("conversation.tabLimit");
}

/**
 * Shows the start composer of `intent` with the keyboard in its box: in the active tab when it
 * holds no conversation (a finished one included), else in a free or new tab. Leaves the tabs as
 * they are when none can take it (see `newConversationBlockedReason`).
 */
export function showStartComposer(intent: string): void {
  if (activeTabHasSession()) selectFreeOrNewTab();
  if (!activeTabHasSession()) focusCommandScreen(intent);
}
