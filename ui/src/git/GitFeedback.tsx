// How git actions report: the inline error with its details, the operation bar with the live
// step, the progress strip and the toast.
import { useEffect, useState, type ReactNode } from "react";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { dismissResult } from "./git_slice";
import { operationLabel } from "./git_operation";
import type { GitOperation } from "./git_types";
import { firstLine, humanizeGitError } from "./humanize_git_error";

function Details({ raw, children }: { raw: string; children?: ReactNode }) {
  const [open, setOpen] = useState(false);
  useEffect(() => setOpen(false), [raw]);
  return (
    <>
      <div className="git-alert-actions">
        {children}
        <button type="button" className="git-link-button" aria-expanded={open} onClick={() => setOpen((value) => !value)}>
          {translate(open ? "git.details.hide" : "git.details.show")}
        </button>
      </div>
      {open && <pre className="git-raw text-11.5">{raw}</pre>}
    </>
  );
}

export interface InlineErrorState {
  raw: string;
  retry: () => void;
  extra?: { label: string; action: () => void };
}

export function GitInlineError({ raw, retry, extra }: InlineErrorState) {
  return (
    <div className="git-inline-error" role="alert" data-testid="git-inline-error">
      <span className="git-alert-text">{humanizeGitError(raw).message}</span>
      <Details raw={raw}>
        {extra && (
          <button type="button" className="git-link-button" onClick={extra.action}>
            {extra.label}
          </button>
        )}
        <button type="button" className="git-link-button" onClick={retry}>
          {translate("git.retry")}
        </button>
      </Details>
    </div>
  );
}

export function stepLabel(operation: GitOperation, upstream: string | null): string {
  const { kind, step, total } = operation;
  if (kind === "discard") return translate(`git.op.step.discard.${operation.call ?? "restore"}`);
  if (total === 3 && (kind === "checkout" || kind === "checkoutRemote" || kind === "pull")) {
    if (step === 1) return translate("git.op.step.stash");
    if (step === 3) return translate("git.op.step.stashPop");
  }
  if (kind === "commitAndPush" && step === 2) return translate("git.op.step.commitAndPush.2", { upstream: upstream ?? "" });
  if (kind === "commitAndSync" && step === 2) return translate("git.op.step.commitAndSync.2");
  if (kind === "commitAndPush" || kind === "commitAndSync") return translate("git.op.step.commit");
  return translate(`git.op.step.${kind}`);
}

function useElapsedSeconds(startedAt: number | null): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (startedAt === null) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [startedAt]);
  return startedAt === null ? 0 : Math.floor((now - startedAt) / 1000);
}

export function GitOperationBar() {
  const operation = useUiState((state) => state.git.operation);
  const result = useUiState((state) => state.git.result);
  const upstream = useUiState((state) => state.git.branches?.upstream ?? null);
  const seconds = useElapsedSeconds(operation?.startedAt ?? null);
  if (operation) {
    return (
      <div className="git-op-bar" data-testid="git-op-bar" aria-live="polite">
        <span className="git-spinner" aria-hidden="true" />
        <span>
          {translate("git.opbar.running", {
            op: operationLabel(operation.kind),
            step: stepLabel(operation, upstream),
            n: operation.step,
            total: operation.total,
          })}
        </span>
        {seconds >= 2 && <span className="text-3">{translate("git.opbar.seconds", { s: seconds })}</span>}
      </div>
    );
  }
  if (!result) return null;
  const close = (
    <button type="button" className="git-icon-button" aria-label={translate("git.opbar.dismiss")} title={translate("git.opbar.dismiss")} onClick={dismissResult}>
      ×
    </button>
  );
  if (result.status === "error") {
    const message =
      result.kind === null
        ? translate("git.error.withMessage", { message: firstLine(result.message) })
        : translate("git.opbar.failed", { op: operationLabel(result.kind), message: firstLine(result.message) });
    return (
      <div className="git-op-bar git-op-error" data-testid="git-op-bar" role="alert" data-status="error">
        <div className="git-op-main">
          <span className="git-alert-text">{message}</span>
          {close}
        </div>
        <Details raw={result.message} />
      </div>
    );
  }
  return (
    <div className="git-op-bar" data-testid="git-op-bar" data-status={result.status}>
      <div className="git-op-main">
        <span className={result.status === "ok" ? "text-success-fg" : "text-warning-fg"} aria-hidden="true">
          {result.status === "ok" ? "✓" : "!"}
        </span>
        <span className={result.status === "warning" ? "text-warning-fg" : undefined}>{result.message}</span>
        {close}
      </div>
    </div>
  );
}

export function GitProgressStrip() {
  const operation = useUiState((state) => state.git.operation);
  if (!operation) return null;
  return <div className="git-op-progress" data-testid="git-op-progress" role="progressbar" aria-label={operationLabel(operation.kind)} />;
}

export function GitToast() {
  const toast = useUiState((state) => state.git.toast);
  return (
    <div className="git-toast-region" data-testid="git-toast-region" aria-live="polite" aria-label={translate("git.toast.region")}>
      {toast && (
        <div className="git-toast" data-testid="git-toast" key={toast.id}>
          <span className="text-success-fg" aria-hidden="true">
            ✓
          </span>{" "}
          {toast.message}
        </div>
      )}
    </div>
  );
}
