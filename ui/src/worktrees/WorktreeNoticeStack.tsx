// The notices of finished worktree work, at the bottom right: what ended and how, with integrate,
// keep and discard.
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { dismissWorktreeNotice } from "./worktree_actions";
import { IntegrateOutcome } from "./WorktreeDialogs";
import { noticeText } from "./worktree_rules";
import type { WorktreeExecutionEntry, WorktreeNotice, WorktreeRecord } from "./worktree_types";
import { useWorktreeFate } from "./useWorktreeFate";

function WorktreeFinishedNotice({ notice }: { notice: WorktreeNotice }) {
  const listed = useUiState((state) => (state.worktrees.items as WorktreeRecord[]).find((item) => item.id === notice.worktreeId) ?? null);
  const entry = useUiState((state) => (state.executions.entries as Record<string, WorktreeExecutionEntry | undefined>)[notice.path]);
  const project = useUiState((state) => state.project.current?.path ?? null);
  const fate = useWorktreeFate({ onKept: dismissWorktreeNotice });
  const target = {
    id: notice.worktreeId,
    path: notice.path,
    branch: listed?.branch ?? notice.branch,
    project: listed?.project ?? entry?.mainProject ?? project ?? "",
    record: listed,
  };
  const reason = fate.acting ? translate("git.commit.reason.running") : null;
  return (
    <div className="worktree-notice bg-panel border-strong" role="status" data-testid="worktree-finished-notice" data-worktree={notice.worktreeId}>
      <div className="worktree-notice-head">
        <p className="text-12.5">{noticeText(listed?.branch ?? notice.branch, listed?.outcome ?? notice.outcome)}</p>
        <button
          type="button"
          className="git-icon-button"
          aria-label={translate("worktree.notice.dismiss")}
          title={translate("worktree.notice.dismiss")}
          onClick={() => dismissWorktreeNotice(notice.worktreeId)}
        >
          ×
        </button>
      </div>
      {fate.feedback?.kind === "result" && <IntegrateOutcome text={fate.feedback.text} conflicts={fate.feedback.conflicts} />}
      {fate.feedback?.kind === "error" && (
        <p role="alert" className="text-12 build-error">
          {fate.feedback.text}
        </p>
      )}
      <div className="worktree-actions">
        <Button variant="primary" reason={reason} onClick={() => void fate.integrate(target)}>
          {translate("worktree.action.integrate")}
        </Button>
        <Button reason={reason} onClick={() => void fate.keep(target)}>
          {translate("worktree.action.keep")}
        </Button>
        <Button variant="danger-outline" reason={reason} onClick={() => void fate.discard(target)}>
          {translate("worktree.action.discard")}
        </Button>
      </div>
      {fate.dialog}
    </div>
  );
}

export function WorktreeNoticeStack() {
  const notices = useUiState((state) => state.worktrees.notices as WorktreeNotice[]);
  if (notices.length === 0) return null;
  return (
    <div className="worktree-notice-stack" aria-label={translate("worktree.notices")}>
      {notices.map((notice) => (
        <WorktreeFinishedNotice key={notice.worktreeId} notice={notice} />
      ))}
    </div>
  );
}
