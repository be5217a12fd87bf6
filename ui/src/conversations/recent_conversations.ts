// The recent conversations of a project: its history rows grouped by conversation, leaving out
// the ones a tab holds, newest first.
import type { HistorySessionRow } from "./session_actions";

export const RECENT_LIMIT = 5;

export interface RecentConversation {
  conversationId: string | null;
  rows: HistorySessionRow[];
  latest: HistorySessionRow;
  title: string | null;
  cost: number | null;
  newestStart: number;
}

export interface HeldByTabs {
  conversationIds: ReadonlySet<string>;
  sessionIds: ReadonlySet<string>;
}

/** The newest `limit` conversations of the project's rows that no tab holds and that can be taken up. */
export function recentConversations(
  rows: readonly HistorySessionRow[],
  project: string,
  held: HeldByTabs,
  limit = RECENT_LIMIT,
): RecentConversation[] {
  const groups = new Map<string, HistorySessionRow[]>();
  for (const row of rows) {
    if (row.projectPath !== project) continue;
    const key = row.conversationId ? `c:${row.conversationId}` : `r:${row.id}`;
    groups.set(key, [...(groups.get(key) ?? []), row]);
  }
  const recent: RecentConversation[] = [];
  for (const members of groups.values()) {
    const conversationId = members[0].conversationId;
    if (conversationId && held.conversationIds.has(conversationId)) continue;
    if (members.some((row) => row.sessionId && held.sessionIds.has(row.sessionId))) continue;
    const byStart = [...members].sort((a, b) => (b.startedAt ?? 0) - (a.startedAt ?? 0));
    const latest = byStart.find((row) => row.sessionId);
    if (!latest) continue;
    // A row without an end holds the 0 written when its session started, not what it cost.
    const costs = members
      .filter((row) => row.endedAt !== null)
      .map((row) => row.costUsd)
      .filter((cost): cost is number => typeof cost === "number");
    recent.push({
      conversationId,
      rows: byStart,
      latest,
      title: members.find((row) => row.title)?.title ?? null,
      cost: costs.length > 0 ? costs.reduce((sum, cost) => sum + cost, 0) : null,
      newestStart: byStart[0].startedAt ?? 0,
    });
  }
  return recent.sort((a, b) => b.newestStart - a.newestStart).slice(0, limit);
}
