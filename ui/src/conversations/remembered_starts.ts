// The last 20 `session.start` requests this window sent, with the worktree each used, so a
// plugin installation can send the same start again.
import type { ConversationTab } from "./session_state";

export interface RememberedStart {
  request: Record<string, unknown> & { type: "session.start"; sessionId: string; project: string; command: string };
  worktree: ConversationTab["worktree"];
}

const LIMIT = 20;
const starts = new Map<string, RememberedStart>();

export function rememberStart(start: RememberedStart): void {
  starts.delete(start.request.sessionId);
  starts.set(start.request.sessionId, start);
  while (starts.size > LIMIT) starts.delete(starts.keys().next().value as string);
}

export function rememberedStart(appSessionId: string): RememberedStart | null {
  return starts.get(appSessionId) ?? null;
}

export function forgetStart(appSessionId: string): void {
  starts.delete(appSessionId);
}
