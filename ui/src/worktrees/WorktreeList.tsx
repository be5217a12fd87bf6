// The git tab's worktree section: the project's worktrees in their order, with live state,
// actions, the clean-up of integrated ones and a view of their changes.
import { useEffect, useState } from "react";
import { GitIcon, showToast } from "../git";
import { errorText, logToBackend } from "../base/adapter";
import { Button } from "../base/dialogs/Button";
import { goToMode } from "../base/navigation";
import { openProject } from "../base/project_opening";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";
import { IntegrateOutcome } from "./WorktreeDialogs";
import { WorktreeChangesView } from "./WorktreeChangesView";
import { executionViews } from "./execution_views";
import { registerWorktreeExecution, showWorktreeExecution } from "./worktree_executions";
import { loadWorktrees } from "./worktree_loads";
import { cleanupCandidates, executionLabel, orderWorktrees, shortExecutionId, worktreeChips, worktreeRowButtons, worktreeSummary } from "./worktree_rules";
import type { WorktreeRecord } from "./worktree_types";
import { useWorktreeFate, type FateTarget } from "./useWorktreeFate";

type Fate = ReturnType<typeof useWorktreeFate>;

/** Whether a conversation working in the folder waits for a permission answer or a question. */
function usePending(path: string): boolean {
  return useUiState((state) =>
    state.tabs.items.some((tab) => {
      const session = executionViews.sessionOfTab(tab);
      return (session.project ?? tab.project) === path && (session.asks.length > 0 || session.permissions.length > 0);
    }),
  );
}

async function copyExecutionId(id: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(id);
    showToast(translate("worktree.copyId.done"));
  } catch (error) {
    logToBackend(translate("worktree.copyId.failed", { id, error: errorText(error) }));
  }
}

function openExecution(record: WorktreeRecord, project: string): void {
  if (!Object.prototype.hasOwnProperty.call(uiStore.getState().executions.entries, record.path)) {
    registerWorktreeExecution(record.path, { mainProject: project, worktreeId: record.id, branch: record.branch });
  }
  if (record.kind === "run") {
    showWorktreeExecution(record.path, "run");
    goToMode("construir");
  } else {
    showWorktreeExecution(record.path, "session");
    goToMode("conversar");
  }
}

function ExecutionLine({ record }: { record: WorktreeRecord }) {
  if (!record.executionId) return <p className="text-11.5 text-3">{translate("worktree.execution.none")}</p>;
  const id = record.executionId;
  return (
    <p className="text-11.5 text-3 worktree-execution">
      <span>{translate("worktree.execution.command", { command: executionLabel(record) })}</span>{" "}
      <span className="font-mono" data-testid="worktree-execution-id" title={id}>
        {shortExecutionId(id)}
      </span>
      <button type="button" className="git-icon-button" aria-label={translate("worktree.copyId")} title={translate("worktree.copyId")} onClick={() => void copyExecutionId(id)}>
        <GitIcon name="copy" size={12} />
      </button>
    </p>
  );
}

function WorktreeListRow({ record, project, fate, onChanges }: { record: WorktreeRecord; project: string; fate: Fate; onChanges: () => void }) {
  const pending = usePending(record.path);
  const buttons = worktreeRowButtons(record, fate.acting);
  const target: FateTarget = { id: record.id, path: record.path, branch: record.branch, project, record };
  const [folderError, setFolderError] = useState<string | null>(null);
  const openFolder = async () => {
    setFolderError(null);
    if ((await openProject(record.path)) === null) setFolderError(uiStore.getState().project.error);
  };
  return (
    <li className={`worktree-row${record.status === "ativa" ? " worktree-row-active" : ""}`} data-testid="worktree-row" data-worktree={record.id} data-status={record.status}>
      <div className="worktree-row-title">
        <span className="font-mono text-12 font-semibold" title={record.path}>
          {record.branch}
        </span>
        {pending && <span className="chip text-11 git-tone-warning">{translate("worktree.pending")}</span>}
      </div>
      <div className="worktree-chips">
        {worktreeChips(record).map((chip) => (
          <span key={chip.testId} className={`chip text-11 worktree-tone-${chip.tone}`} data-testid={chip.testId}>
            {chip.spinner && (
              <span className="git-spin worktree-spinner" aria-hidden="true">
                ⟳
              </span>
            )}
            {chip.text}
          </span>
        ))}
      </div>
      <ExecutionLine record={record} />
      <p className="text-11.5" data-testid="worktree-summary">
        {worktreeSummary(record)}
      </p>
      {record.status === "orfa" && record.orphanCause && (
        <p className="text-11.5 build-warning">{translate("worktree.orphan.cause", { cause: translate(`worktree.orphan.${record.orphanCause}`) })}</p>
      )}
      {record.status === "ativa" && <p className="text-11.5 text-3">{translate("worktree.busy")}</p>}
      <div className="worktree-actions">
        {buttons.open && <Button onClick={() => openExecution(record, project)}>{translate("worktree.action.open")}</Button>}
        {buttons.changes && <Button onClick={onChanges}>{translate("worktree.action.changes")}</Button>}
        {buttons.integrate && (
          <Button variant="primary" reason={buttons.integrate.reason} onClick={() => void fate.integrate(target)}>
            {translate("worktree.action.integrate")}
          </Button>
        )}
        {buttons.keep && (
          <Button reason={buttons.keep.reason} onClick={() => void fate.keep(target)}>
            {translate("worktree.action.keep")}
          </Button>
        )}
        {buttons.openFolder && <Button onClick={() => void openFolder()}>{translate("worktree.action.openFolder")}</Button>}
        <Button variant="danger-outline" reason={buttons.discard.reason} onClick={() => void fate.discard(target)}>
          {buttons.discard.label}
        </Button>
      </div>
      {folderError && (
        <p role="alert" className="text-11.5 build-error">
          {folderError}
        </p>
      )}
    </li>
  );
}

export function CleanupIntegratedButton({ records, project, fate }: { records: WorktreeRecord[]; project: string; fate: Fate }) {
  const candidates = cleanupCandidates(records);
  if (candidates.length === 0) return null;
  return (
    <Button
      className="worktree-cleanup-button"
      reason={fate.acting ? translate("git.commit.reason.running") : null}
      onClick={(event) => {
        event.stopPropagation();
        fate.cleanup(candidates, project);
      }}
    >
      {translate("worktree.cleanup.action")}
    </Button>
  );
}

/** The list's state and actions, shared by the section header's clean-up button and the rows. */
export function useWorktreeListFate(project: string) {
  return useWorktreeFate({ afterChange: () => loadWorktrees(project) });
}

export function WorktreeList({ project, fate }: { project: string; fate: Fate }) {
  const records = useUiState((state) => state.worktrees.items as WorktreeRecord[]);
  const [changes, setChanges] = useState<WorktreeRecord | null>(null);
  useEffect(() => {
    void loadWorktrees(project);
  }, [project]);
  const ordered = orderWorktrees(records);
  return (
    <div className="worktree-list" data-testid="worktree-list">
      {fate.feedback?.kind === "result" && <IntegrateOutcome text={fate.feedback.text} conflicts={fate.feedback.conflicts} />}
      {fate.feedback?.kind === "error" && (
        <p role="alert" className="text-12 build-error">
          {fate.feedback.text}
        </p>
      )}
      {ordered.length === 0 ? (
        <p className="git-empty text-3 text-12">{translate("worktree.empty")}</p>
      ) : (
        <ul>
          {ordered.map((record) => (
            <WorktreeListRow key={record.id} record={record} project={project} fate={fate} onChanges={() => setChanges(record)} />
          ))}
        </ul>
      )}
      {changes && <WorktreeChangesView record={changes} onClose={() => setChanges(null)} />}
    </div>
  );
}
