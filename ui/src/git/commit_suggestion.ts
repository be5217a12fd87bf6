// Asking the assistant for a commit message runs a conversation, which belongs to an area that
// builds on git; the workbench installs how it is asked at start.
import type { StoreState } from "../base/store_state";

export type SuggestionScope = "staged" | "unsaved";
export type Suggestion = { message: string } | { reason: string };

export interface CommitSuggestion {
  /** Why a suggestion cannot be asked now, the first that applies; null when it can. */
  reason(state: StoreState, scope: SuggestionScope): string | null;
  /** Asks the assistant for a commit message for the changes of `root` in `scope`. */
  suggest(root: string, scope: SuggestionScope): Promise<Suggestion>;
}

/** How a suggestion is asked, as the workbench installed it. */
export let commitSuggestion: CommitSuggestion;

export function installCommitSuggestion(next: CommitSuggestion): void {
  commitSuggestion = next;
}
