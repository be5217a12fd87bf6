// A recorded session's title, cached per session and recomputed only from what changed: the
// artifacts' slug, else the tab's stored title, else the first line of its first user message.
import { findSessionTab } from "./session_routing";
import type { EventWindow } from "./event_window";
import { isUserMessage, userMessageLine } from "./session_selectors";

interface FirstUser {
  events: EventWindow;
  /** Index of the first user message in `events`, or -1 when there is none. */
  index: number;
}

const firstUsers = new Map<string, FirstUser>();

function scan(events: EventWindow, from: number): number {
  for (let index = from; index < events.length; index += 1) if (isUserMessage(events.at(index))) return index;
  return -1;
}

/**
 * Where the first user message is, from the previous answer for this session: events that were
 * only appended (and dropped from the front at the cap) need only the new part looked at.
 */
function firstUserIndex(key: string, events: EventWindow): number {
  const cached = firstUsers.get(key);
  let index: number;
  if (!cached || cached.events.length === 0) index = scan(events, 0);
  else if (cached.events === events) index = cached.index;
  else {
    const last = events.lastIndexOf(cached.events.at(cached.events.length - 1));
    const kept = last + 1;
    if (last < 0 || kept > cached.events.length) index = scan(events, 0);
    else {
      const dropped = cached.events.length - kept;
      const shifted = cached.index < 0 ? -1 : cached.index - dropped;
      if (shifted >= 0) index = shifted;
      else if (cached.index >= 0) index = scan(events, 0);
      else index = scan(events, kept);
    }
  }
  firstUsers.set(key, { events, index });
  return index;
}

/** The title of the session with this interface id; null without a tab or anything to title it by. */
export function sessionTitle(appSessionId: string): string | null {
  const found = findSessionTab(appSessionId);
  if (!found) {
    firstUsers.delete(appSessionId);
    return null;
  }
  const slug = (found.session.artifacts as { slug?: unknown } | null)?.slug;
  if (typeof slug === "string" && slug !== "") return slug;
  if (found.tab.conversationTitle) return found.tab.conversationTitle;
  const events = found.session.events;
  const index = firstUserIndex(appSessionId, events);
  return index < 0 ? null : userMessageLine(events.at(index));
}

/** Forgets a session's cached title inputs. */
export function forgetSessionTitle(appSessionId: string): void {
  firstUsers.delete(appSessionId);
}
