// A conversation's title without its last fallback: the artifacts' slug, else the tab's stored
// title, else the first line of its first user message (a figure kept beside the events). The
// history rows keep it; the header and the tab add the intent's label when there is none.
import { findSessionTab } from "./session_routing";
import type { ConversationTab, SessionState } from "./session_state";

export function conversationTitle(tab: ConversationTab, session: SessionState): string | null {
  const slug = (session.artifacts as { slug?: unknown } | null)?.slug;
  if (typeof slug === "string" && slug !== "") return slug;
  if (tab.conversationTitle) return tab.conversationTitle;
  return session.figures.firstUserLine;
}

/** The title of the session with this interface id; null without a tab or anything to title it by. */
export function sessionTitle(appSessionId: string): string | null {
  const found = findSessionTab(appSessionId);
  return found ? conversationTitle(found.tab, found.session) : null;
}
