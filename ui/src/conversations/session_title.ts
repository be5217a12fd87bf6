// A recorded session's title, as the history rows keep it: the artifacts' slug, else the tab's
// stored title, else the first line of its first user message (a figure kept beside the events).
import { findSessionTab } from "./session_routing";
import { conversationTitle } from "./session_selectors";

/** The title of the session with this interface id; null without a tab or anything to title it by. */
export function sessionTitle(appSessionId: string): string | null {
  const found = findSessionTab(appSessionId);
  return found ? conversationTitle(found.tab, found.session) : null;
}
