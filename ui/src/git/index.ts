// What the git area adds to the window's state; other floors reach the area through here.
import type { GitSlice } from "./git_types";

declare module "../base/store_state" {
  interface StoreState {
    git: GitSlice;
  }
}

export { initialGitSlice } from "./git_types";
