// What the conversation screens derive from the session model: statuses, tab summaries, start
// conflicts and the reasons a start, a model change or an end is not possible now.
import { conversationEngine, engineBlocker } from "../engines";
import type { StoreState } from "../base/store_state";
import { translate } from "../base/translate";
import { isPluginBlock } from "./session_reducer";
import { emptySession, type ConversationTab, type SessionState } from "./session_state";
import { conversationTitle } from "./session_title";
import { isFresh, TAB_LIMIT } from "./tabs";
import { worktreeUnavailableReason } from "../worktrees";

export type SessionStatus = "starting" | "waiting" | "running" | "idle" | "error" | "done" | null;

function resultIsError(result: unknown): boolean {
  return (result as { is_error?: unknown } | null)?.is_error === true;
}

function pendingCount(session: SessionState): number {
  return session.asks.length + session.permissions.length;
}

export function sessionStatus(session: SessionState): SessionStatus {
  if (session.starting) return "starting";
  if (session.active) {
    if (pendingCount(session) > 0) return "waiting";
    return session.busy ? "running" : "idle";
  }
  if (session.result) return resultIsError(session.result) ? "error" : "done";
  return null;
}

export interface TabSummary {
  id: string;
  sessionId: string | null;
  project: string | null;
  command: string | null;
  resumed: boolean;
  firstMessageSent: boolean;
  starting: boolean;
  active: boolean;
  busy: boolean;
  pending: number;
  result: unknown;
  rejected: boolean;
}

function tabSession(state: StoreState, tab: ConversationTab): SessionState {
  return tab.id === state.tabs.activeId ? state.session : (tab.session ?? emptySession());
}

export function tabSummaries(state: StoreState): TabSummary[] {
  return state.tabs.items.map((tab) => {
    const session = tabSession(state, tab);
    return {
      id: tab.id,
      sessionId: session.appSessionId,
      project: session.project ?? tab.project,
      command: session.command ?? (tab.resumed ? "chat" : null),
      resumed: tab.resumed,
      firstMessageSent: tab.firstMessageSent,
      starting: session.starting,
      active: session.active,
      busy: session.busy,
      pending: pendingCount(session),
      result: session.result,
      rejected: tab.rejection !== null && session.appSessionId === null,
    };
  });
}

export function tabStatus(summary: TabSummary): SessionStatus {
  if (summary.rejected || summary.sessionId === null) return null;
  if (summary.result) return resultIsError(summary.result) ? "error" : "done";
  if ((summary.resumed && !summary.firstMessageSent) || summary.pending > 0) return "waiting";
  if (summary.starting) return "running";
  if (summary.active) return summary.busy ? "running" : "waiting";
  return null;
}

export function tabHighlighted(summary: TabSummary): boolean {
  return tabStatus(summary) === "waiting" && summary.pending > 0;
}

export function tabBusy(summary: TabSummary): boolean {
  return !summary.rejected && summary.sessionId !== null && summary.command !== null && !summary.result && (summary.starting || summary.active);
}

export type StartConflict = { kind: "exclusive"; command: string } | { kind: "planningWorktree" } | null;

/** Whether starting the command beside the busy conversations of the same project conflicts. */
export function startConflict(state: StoreState, project: string, command: string): StartConflict {
  if (command === "chat") return null;
  const running = tabSummaries(state)
    .filter((summary) => tabBusy(summary) && summary.project === project)
    .map((summary) => summary.command as string);
  const exclusive = running.find((other) => other !== "chat" && !(other === "planning" && command === "planning"));
  if (exclusive) return { kind: "exclusive", command: exclusive };
  if (command === "planning" && running.includes("planning")) return { kind: "planningWorktree" };
  return null;
}

/** The warning of a chat tab while another kind of conversation writes in the same project. */
export function chatWriteRisk(state: StoreState, tabId: string): string | null {
  const summaries = tabSummaries(state);
  const own = summaries.find((summary) => summary.id === tabId);
  if (!own || own.command !== "chat") return null;
  const other = summaries.find((summary) => tabBusy(summary) && summary.project === own.project && summary.command !== "chat");
  return other ? translate("planejamento.chat.writeRisk", { command: commandLabel(other.command as string) }) : null;
}

export function commandLabel(command: string): string {
  return translate(`intents.${command}`);
}

/** Why a question for the assistant cannot open a chat tab now (no engine ready, every tab taken); null when it can. */
export function questionBlockedReason(state: StoreState): string | null {
  const engine = conversationEngine(state);
  const blocker = engineBlocker(state, engine);
  if (blocker) return translate("planejamento.reason.engine", { name: engine, reason: blocker });
  if (!isFresh(state.session) && state.tabs.items.length >= TAB_LIMIT) return translate("conversation.tabLimit");
  return null;
}

/** Why a conversation of this command cannot start now; null when it may. */
export function sessionStartBlockedReason(state: StoreState, command: string): string | null {
  const project = state.project.current;
  if (!project) return translate("project.none.reason");
  if (state.ui.sessionInWorktree) {
    const reason = worktreeUnavailableReason(state);
    if (reason !== null) return reason;
  } else {
    const conflict = startConflict(state, project.path, command);
    if (conflict?.kind === "planningWorktree") return translate("planejamento.reason.planningWorktree");
    if (conflict?.kind === "exclusive") return translate("planejamento.reason.exclusive", { command: commandLabel(conflict.command) });
  }
  const blocked = state.session.blocked as { code?: unknown; reason?: unknown } | null;
  if (blocked && blocked.code !== "session_active" && !isPluginBlock(blocked) && typeof blocked.reason === "string") {
    return blocked.reason;
  }
  const fresh = state.session.appSessionId === null && !state.session.active;
  if (!fresh && state.tabs.items.length >= TAB_LIMIT) return translate("conversation.tabLimit");
  const engine = conversationEngine(state);
  const blocker = engineBlocker(state, engine);
  return blocker ? translate("planejamento.reason.engine", { name: engine, reason: blocker }) : null;
}

/** The session's model: the one chosen for it, else the one the core named; null for the assistant's default (an empty name included). */
export function sessionModel(session: SessionState): string | null {
  return session.selectedModel || session.model || null;
}

export function modelLockReason(session: SessionState): string | null {
  if (session.starting) return translate("session.model.lock.starting");
  if (!session.active) return null;
  if (session.modelSwitch) return translate("session.model.lock.switching");
  if (pendingCount(session) > 0) return translate("session.model.lock.pending");
  if (session.busy) return translate("session.model.lock.busy");
  return null;
}

export function canEndGracefully(session: SessionState): boolean {
  return session.active && !session.busy && !session.modelSwitch && pendingCount(session) === 0;
}

export function canContinueEnded(session: SessionState): boolean {
  return (
    !session.active &&
    !session.starting &&
    session.resuming === null &&
    !!session.result &&
    !!session.sessionId &&
    !!session.engine &&
    !!session.project &&
    (session.autoEndedPlanning || session.resumedSession || session.endedWithReturned)
  );
}

export function conversationDisplayTitle(state: StoreState, tab: ConversationTab): string {
  const session = tabSession(state, tab);
  return conversationTitle(tab, session) ?? commandLabel(session.command ?? tab.commandScreen ?? "chat");
}
