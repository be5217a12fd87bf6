// The window's own hold on the git state of its project, so the branch, the change counts and
// the next step show from the first screen, whichever panel is open.
import { useEffect } from "react";
import { useUiState } from "../base/store";
import { watchGitState } from "./git_watch";

/** Watches the repository of the current project while it has git; releases it when that changes. */
export function useProjectGitWatch(): void {
  const root = useUiState((state) => (state.project.current?.hasGit ? state.project.current.path : null));
  useEffect(() => (root === null ? undefined : watchGitState(root)), [root]);
}
