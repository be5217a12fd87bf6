// What the git area adds to the window's state; other floors reach the area through here.
import type { GitSlice } from "./git_types";

declare module "../base/store_state" {
  interface StoreState {
    git: GitSlice;
  }
}

export { initialGitSlice } from "./git_types";

// What other areas use.
export { GitIcon } from "./GitIcons";
export { NoGitWarning } from "./NoGitWarning";
export type { AssistantReply } from "./assistant_question";
export { showToast } from "./git_slice";
export type { BranchesInfo, CommitFile, GitStatus, LogEntry, WorkingMode } from "./git_types";
