// The sidebar's git tab: the git area's panel with the worktrees area's section below its history.
import { GitTab } from "../../git/GitTab";
import { WorktreeSection } from "../../worktrees/WorktreeSection";

export function GitSidebarTab({ root }: { root: string }) {
  return <GitTab root={root} worktrees={<WorktreeSection root={root} />} />;
}
