// The branch bar: the selector, the sync button and the branch's state against its remote, with
// one shared inline error.
import { useState } from "react";
import { invokeCommand } from "../base/adapter";
import { Button } from "../base/dialogs/Button";
import { translate } from "../base/translate";
import { BranchMenu, type MenuDialogRequest } from "./BranchMenu";
import { BranchSelector, type SwitchDialogRequest } from "./BranchSelector";
import { inlineCommand } from "./git_actions";
import { withStash } from "./git_flows";
import { showToast } from "./git_slice";
import type { BranchesInfo, GitOperation, GitStatus, LogEntry } from "./git_types";
import { GitInlineError, type InlineErrorState } from "./GitFeedback";
import { remoteRejected, wouldOverwrite } from "./humanize_git_error";
import { branchStatusLine, SYNC_COMMANDS, syncAction, type SyncKind } from "./sync_action";

export const FETCH_LIMIT_MS = 30_000;

export interface PullDialogRequest {
  kind: "pull";
  confirm: () => void;
}

export type BranchDialogRequest = SwitchDialogRequest | PullDialogRequest | MenuDialogRequest;

export interface BranchBarProps {
  root: string;
  branches: BranchesInfo | null;
  log: LogEntry[];
  operation: GitOperation | null;
  status: GitStatus | null;
  conflicts: boolean;
  requestDialog: (dialog: BranchDialogRequest) => void;
}

function withLimit<T>(promise: Promise<T>, ms: number, text: string): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(text)), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

export function BranchBar({ root, branches, log, operation, status, conflicts, requestDialog }: BranchBarProps) {
  const [createRequest, setCreateRequest] = useState(0);
  const [error, setError] = useState<InlineErrorState | null>(null);
  const [running, setRunning] = useState<SyncKind | null>(null);
  const state = syncAction(branches, operation, conflicts, running);

  const run = async (kind: SyncKind): Promise<void> => {
    setRunning(kind);
    setError(null);
    const work = inlineCommand(root, kind === "upToDate" ? "fetch" : kind === "push" ? "sync" : kind, SYNC_COMMANDS[kind]);
    let answer: { ok: boolean; error?: string };
    try {
      answer = kind === "upToDate" ? await withLimit(work, FETCH_LIMIT_MS, translate("git.sync.fetchTimeout")) : await work;
    } catch (failure) {
      answer = { ok: false, error: failure instanceof Error ? failure.message : String(failure) };
    }
    setRunning(null);
    if (answer.ok) return;
    const raw = answer.error ?? "";
    if ((kind === "pull" || kind === "sync") && wouldOverwrite(raw)) {
      requestDialog({ kind: "pull", confirm: () => void stashedPull(kind === "sync") });
      return;
    }
    const extra =
      (kind === "push" || kind === "sync") && remoteRejected(raw)
        ? { label: translate("git.sync.pullAndRetry"), action: () => void pullThenPush() }
        : undefined;
    setError({ raw, retry: () => void run(kind), extra });
  };

  const pullThenPush = async () => {
    setRunning("sync");
    setError(null);
    const pulled = await inlineCommand(root, "pull", "git_pull");
    const pushed = pulled.ok ? await inlineCommand(root, "sync", "git_push") : pulled;
    setRunning(null);
    if (!pushed.ok) setError({ raw: pushed.error, retry: () => void pullThenPush() });
  };

  const stashedPull = async (thenPush: boolean) => {
    setRunning("pull");
    const answer = await withStash(root, "pull", () => invokeCommand("git_pull", { root }));
    setRunning(null);
    if (!answer.ok) {
      setError({ raw: answer.error, retry: () => void stashedPull(thenPush) });
      return;
    }
    if (answer.value.stashKept) showToast(translate("git.stashKept.toast"));
    if (thenPush) await run("push");
  };

  const line = branches ? branchStatusLine(branches) : null;
  return (
    <div className="git-branch-bar" role="group" aria-label={translate("git.branchBar")}>
      <div className="git-branch-row">
        <BranchSelector root={root} branches={branches} log={log} busy={operation !== null} createRequest={createRequest} onError={setError} requestDialog={requestDialog} />
        <Button
          variant={state.state === "enabled" && state.emphasised ? "primary" : "secondary"}
          className={state.state === "enabled" && state.kind === "upToDate" ? "git-sync text-success-fg" : "git-sync"}
          data-testid="git-sync-button"
          reason={state.state === "disabled" ? state.reason : null}
          title={state.state === "disabled" ? state.reason : state.title}
          onClick={() => state.state === "enabled" && void run(state.kind)}
        >
          {state.state === "running" && <span className="git-spinner" aria-hidden="true" />}
          {state.label}
        </Button>
        <BranchMenu
          root={root}
          branches={branches}
          status={status}
          busy={operation !== null}
          onNewBranch={() => setCreateRequest((count) => count + 1)}
          onError={setError}
          requestDialog={requestDialog}
        />
      </div>
      {line && (
        <div className="git-branch-status text-11.5 text-3" title={translate("git.branch.statusTitle")}>
          {line.upstream && <span className="font-mono">{line.upstream}</span>}
          {line.upstream && " · "}
          {line.summary}
        </div>
      )}
      {error && <GitInlineError {...error} />}
    </div>
  );
}
