// The sidebar's git tab: header with refresh, branch bar, conflict banner, commit card, the
// working-tree changes and the commit history, with the toast, progress strip and operation bar.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { errorText } from "../base/adapter";
import { setSidebarTab } from "../base/navigation";
import { useUiState } from "../base/store";
import { plural, translate } from "../base/translate";
import { openFile } from "../workspace";
import { BranchBar } from "./BranchBar";
import { CommitCard } from "./CommitCard";
import { CommitHistorySection } from "./CommitHistorySection";
import { discardAll, discardOne, stageAll, stagePaths, unstagePaths } from "./git_actions";
import { GitDialog, type GitDialogRequest } from "./GitDialogs";
import { GitInlineError, GitOperationBar, GitProgressStrip, GitToast, type InlineErrorState } from "./GitFeedback";
import { refreshGitQuietly } from "./git_refresh";
import { joinRoot, selectWorkingFile } from "./git_selection";
import { watchGitState } from "./git_watch";
import { changePanelLayout, loadPanelLayout } from "./panel_layout";
import { StatusTree } from "./StatusTree";
import { activeConflicts } from "./sync_action";

export const REFRESH_LIMIT_MS = 30_000;

function GitRefreshButton({ root, onError }: { root: string; onError: (error: InlineErrorState | null) => void }) {
  const [running, setRunning] = useState(false);
  const run = async () => {
    if (running) return;
    setRunning(true);
    onError(null);
    let timer: ReturnType<typeof setTimeout> | undefined;
    try {
      await Promise.race([
        refreshGitQuietly(root),
        new Promise((_, reject) => {
          timer = setTimeout(() => reject(new Error(translate("git.refresh.timeout"))), REFRESH_LIMIT_MS);
        }),
      ]);
    } catch (error) {
      onError({ raw: errorText(error), retry: () => void run() });
    } finally {
      clearTimeout(timer);
      setRunning(false);
    }
  };
  const label = translate(running ? "git.refresh.running" : "git.refresh");
  return (
    <button type="button" className="git-icon-button" aria-label={label} title={label} aria-disabled={running || undefined} onClick={() => void run()}>
      <span className={running ? "git-spin" : undefined} aria-hidden="true">
        ⟳
      </span>
    </button>
  );
}

function ConflictBanner({ root, conflicts }: { root: string; conflicts: string[] }) {
  if (conflicts.length === 0) return null;
  return (
    <div className="git-conflict-banner" data-testid="git-conflict-banner" role="alert">
      <span>{plural("git.conflict.banner", conflicts.length)}</span>
      <button
        type="button"
        className="git-link-button"
        title={translate("git.conflict.resolveTitle", { path: conflicts[0] })}
        onClick={() => {
          openFile(joinRoot(root, conflicts[0]));
          setSidebarTab("files");
        }}
      >
        {translate("git.conflict.resolve")}
      </button>
    </div>
  );
}

/** The git panel of `root`; `worktrees` is drawn below the commit history. */
export function GitTab({ root, worktrees }: { root: string; worktrees?: ReactNode }) {
  const git = useUiState((state) => state.git);
  const sections = useUiState((state) => state.ui.gitSections);
  const view = useUiState((state) => state.ui.gitChangesView);
  const [message, setMessage] = useState("");
  const [headerError, setHeaderError] = useState<InlineErrorState | null>(null);
  const [dialog, setDialog] = useState<GitDialogRequest | null>(null);
  const dialogOpen = useRef(false);

  useEffect(() => watchGitState(root), [root]);
  useEffect(() => {
    void loadPanelLayout(root);
  }, [root]);

  const requestDialog = useCallback((request: GitDialogRequest) => {
    if (dialogOpen.current) return;
    dialogOpen.current = true;
    setDialog(request);
  }, []);
  const closeDialog = useCallback(() => {
    dialogOpen.current = false;
    setDialog(null);
  }, []);

  const busy = git.operation !== null;
  const busyReason = busy ? translate("git.commit.reason.running") : null;
  const conflicts = activeConflicts(git.status, git.branches);

  return (
    <div className="git-tab" data-testid="git-tab">
      <GitToast />
      <GitProgressStrip />
      <div className="git-scroll">
        <div className="git-header">
          <h2 className="text-12 font-semibold text-strong">{translate("git.title")}</h2>
          <span className="git-header-spacer" />
          <GitRefreshButton root={root} onError={setHeaderError} />
        </div>
        {headerError && <GitInlineError {...headerError} />}
        <BranchBar root={root} branches={git.branches} log={git.log} operation={git.operation} status={git.status} conflicts={conflicts.length > 0} requestDialog={requestDialog} />
        <ConflictBanner root={root} conflicts={conflicts} />
        <CommitCard
          root={root}
          message={message}
          onMessage={setMessage}
          status={git.status}
          busy={busy}
          branches={git.branches}
          log={git.log}
          conflicts={conflicts}
          requestDialog={requestDialog}
        />
        {git.status === null ? (
          <p className="git-empty text-3 text-12">{translate("git.loading")}</p>
        ) : (
          <StatusTree
            status={git.status}
            selected={git.selected}
            busyReason={busyReason}
            sections={sections}
            view={view}
            onToggleSection={(section) =>
              changePanelLayout(root, (layout) => ({ ...layout, sections: { ...layout.sections, [section]: !layout.sections[section] } }))
            }
            onToggleView={() => changePanelLayout(root, (layout) => ({ ...layout, changesView: layout.changesView === "list" ? "tree" : "list" }))}
            onSelect={(entry) => selectWorkingFile(root, entry.path, entry.mode)}
            onStage={(paths) => void stagePaths(root, paths)}
            onUnstage={(paths) => void unstagePaths(root, paths)}
            onDiscard={(entry) =>
              requestDialog({ kind: "discardOne", path: entry.path, untracked: entry.mode === "untracked", confirm: () => void discardOne(root, entry.path, entry.mode === "untracked") })
            }
            onDiscardAll={() =>
              requestDialog({
                kind: "discardAll",
                tracked: git.status?.unstaged.length ?? 0,
                untracked: git.status?.untracked.length ?? 0,
                confirm: () => void discardAll(root),
              })
            }
            onStageAll={() => void stageAll(root)}
          />
        )}
        <CommitHistorySection root={root} />
        {worktrees}
      </div>
      <GitOperationBar />
      {dialog && <GitDialog request={dialog} close={closeDialog} />}
    </div>
  );
}
