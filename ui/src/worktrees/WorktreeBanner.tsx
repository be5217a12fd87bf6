// The line above a run or a conversation that works in a worktree: which copy, and a way back to
// the main tree's own work.
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { showMainTree } from "./worktree_executions";
import type { WorktreeExecutionEntry } from "./worktree_types";

export function WorktreeBanner({ kind }: { kind: "run" | "session" }) {
  const displayed = useUiState((state) => (typeof state.executions.displayedRun === "string" ? state.executions.displayedRun : null));
  const sessionProject = useUiState((state) => state.session.project);
  const tabWorktree = useUiState((state) =>
    kind === "session" ? (state.tabs.items.find((tab) => tab.id === state.tabs.activeId)?.worktree ?? null) : null,
  );
  const path = kind === "run" ? displayed : tabWorktree ? sessionProject : null;
  const entry = useUiState((state) => (path === null ? undefined : (state.executions.entries as Record<string, WorktreeExecutionEntry | undefined>)[path]));
  if (path === null) return null;
  const branch = entry?.branch || tabWorktree?.branch || path;
  return (
    <div className="worktree-banner text-12" data-testid={`execution-banner-${kind}`} data-path={path} title={path}>
      <span>{translate("worktree.banner", { branch })}</span>
      <Button variant="ghost" onClick={() => showMainTree(kind)}>
        {translate("worktree.banner.showMain")}
      </Button>
    </div>
  );
}
