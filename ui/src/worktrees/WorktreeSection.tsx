// The git tab's section "Worktrees", for a project with git.
import { GitSection } from "../git/StatusTree";
import { changePanelLayout } from "../git/panel_layout";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { CleanupIntegratedButton, useWorktreeListFate, WorktreeList } from "./WorktreeList";
import type { WorktreeRecord } from "./worktree_types";

export function WorktreeSection({ root }: { root: string }) {
  const expanded = useUiState((state) => state.ui.gitSections.worktrees);
  const hasGit = useUiState((state) => state.project.current?.path === root && state.project.current.hasGit);
  const records = useUiState((state) => state.worktrees.items as WorktreeRecord[]);
  const fate = useWorktreeListFate(root);
  if (!hasGit) return null;
  return (
    <>
      <GitSection
        title={translate("worktree.section")}
        expanded={expanded}
        count={records.length}
        onToggle={() => changePanelLayout(root, (layout) => ({ ...layout, sections: { ...layout.sections, worktrees: !layout.sections.worktrees } }))}
        actions={<CleanupIntegratedButton records={records} project={root} fate={fate} />}
        testId="git-section-worktrees"
      >
        <WorktreeList project={root} fate={fate} />
      </GitSection>
      {fate.dialog}
    </>
  );
}
