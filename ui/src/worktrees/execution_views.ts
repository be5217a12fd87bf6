// How a run or a conversation that works in a worktree is brought into view. The run model and the
// conversation tabs belong to the areas above this one, which use the worktrees; the workbench
// installs their parts here at start.
import type { RunFields, StoreState } from "../base/store_state";

export type ConversationTab = StoreState["tabs"]["items"][number];

export interface ExecutionViews {
  /** Commits the displayed run's pending log lines to the store now. */
  flushRunLog(): void;
  /** The fields of a run not started yet. */
  initialRunFields(): RunFields;
  /** Shows these run fields in place of the current ones. */
  resetRunFields(patch: Partial<RunFields>): void;
  /** The session a conversation tab shows (the live one for the active tab). */
  sessionOfTab(tab: ConversationTab): StoreState["session"];
  switchTab(id: string): void;
  openTab(): void;
}

/** The views the workbench installed. */
export let executionViews: ExecutionViews;

export function installExecutionViews(views: ExecutionViews): void {
  executionViews = views;
}
