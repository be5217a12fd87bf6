// What a worktree holds that its base does not: the commits ahead with their files, and the
// uncommitted paths, each opening a read-only diff beside the lists.
import { lazy, Suspense, useEffect, useRef, useState } from "react";
import { CommitHistory } from "../git/CommitHistory";
import type { CommitFile, GitStatus, LogEntry, WorkingMode } from "../git";
import { errorText, invokeCommand } from "../base/adapter";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { translate } from "../base/translate";
import type { WorktreeRecord } from "./worktree_types";

const DiffView = lazy(() => import("../git/DiffView").then((module) => ({ default: module.DiffView })));

type Loaded = { state: "loading" } | { state: "error"; message: string } | { state: "ready"; log: LogEntry[]; status: GitStatus | null };
type Selection = { kind: "commit"; hash: string; path: string; oldPath: string | null } | { kind: "working"; path: string; mode: WorkingMode } | null;

function useWorktreeChanges(record: WorktreeRecord): Loaded {
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  useEffect(() => {
    let live = true;
    const log = record.commitsAhead > 0 ? invokeCommand<LogEntry[] | null>("git_log", { root: record.path, limit: record.commitsAhead }) : Promise.resolve([]);
    Promise.all([log, invokeCommand<GitStatus | null>("git_status", { root: record.path })]).then(
      ([entries, status]) => live && setLoaded({ state: "ready", log: entries ?? [], status }),
      (error: unknown) => live && setLoaded({ state: "error", message: errorText(error) }),
    );
    return () => {
      live = false;
    };
  }, [record.path, record.commitsAhead]);
  return loaded;
}

function UncommittedList({ status, selection, onSelect }: { status: GitStatus | null; selection: Selection; onSelect: (path: string, mode: WorkingMode) => void }) {
  const rows: { path: string; mode: WorkingMode }[] = [
    ...(status?.staged ?? []).map((entry) => ({ path: entry.path, mode: "staged" as const })),
    ...(status?.unstaged ?? []).map((entry) => ({ path: entry.path, mode: "unstaged" as const })),
    ...(status?.untracked ?? []).map((path) => ({ path, mode: "untracked" as const })),
  ];
  if (rows.length === 0) return <p className="text-3 text-11.5">{translate("worktree.changes.none")}</p>;
  return (
    <ul className="git-commit-files" aria-label={translate("worktree.changes.uncommitted")}>
      {rows.map((row) => (
        <li key={`${row.mode}:${row.path}`}>
          <button
            type="button"
            className="git-commit-file"
            aria-pressed={selection?.kind === "working" && selection.path === row.path && selection.mode === row.mode}
            onClick={() => onSelect(row.path, row.mode)}
          >
            <span className="font-mono text-11.5 git-row-name">{row.path}</span>
            <span className="text-3 text-11">{translate(`worktree.changes.mode.${row.mode}`)}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

export function WorktreeChangesView({ record, onClose }: { record: WorktreeRecord; onClose: () => void }) {
  const loaded = useWorktreeChanges(record);
  const [commit, setCommit] = useState<string | null>(null);
  const [files, setFiles] = useState<{ files: CommitFile[] | null; error: string | null }>({ files: null, error: null });
  const [selection, setSelection] = useState<Selection>(null);
  const filesSeq = useRef(0);
  const close = useRef<HTMLButtonElement>(null);

  const selectCommit = (hash: string) => {
    filesSeq.current += 1;
    const own = filesSeq.current;
    if (commit === hash) {
      setCommit(null);
      return;
    }
    setCommit(hash);
    setFiles({ files: null, error: null });
    invokeCommand<CommitFile[] | null>("git_commit_files", { root: record.path, hash }).then(
      (answer) => own === filesSeq.current && setFiles({ files: answer ?? [], error: null }),
      (error: unknown) => own === filesSeq.current && setFiles({ files: null, error: errorText(error) }),
    );
  };

  let body;
  if (loaded.state === "error") {
    body = (
      <p role="alert" className="text-12 build-error">
        {translate("git.error.withMessage", { message: loaded.message })}
      </p>
    );
  } else if (loaded.state === "loading") {
    body = <p className="text-3 text-12">{translate("git.loading")}</p>;
  } else {
    body = (
      <div className="worktree-changes">
        <div className="worktree-changes-lists">
          <h3 className="text-12 font-semibold">{translate("worktree.changes.commits")}</h3>
          <CommitHistory
            entries={loaded.log}
            now={Date.now()}
            selected={commit}
            files={files.files}
            filesError={files.error}
            openFile={selection?.kind === "commit" ? { hash: selection.hash, path: selection.path } : null}
            current={record.branch}
            upstream={null}
            showBuilds
            search={null}
            onSearch={() => undefined}
            exhausted
            onSelect={selectCommit}
            onSelectFile={(hash, path, oldPath) => setSelection({ kind: "commit", hash, path, oldPath })}
          />
          <h3 className="text-12 font-semibold">{translate("worktree.changes.uncommitted")}</h3>
          <UncommittedList status={loaded.status} selection={selection} onSelect={(path, mode) => setSelection({ kind: "working", path, mode })} />
        </div>
        <div className="worktree-changes-diff">
          {selection === null ? (
            <p className="text-3 text-12">{translate("worktree.changes.pick")}</p>
          ) : (
            <Suspense fallback={<p className="text-3 text-12">{translate("git.loading")}</p>}>
              {selection.kind === "commit" ? (
                <DiffView key={`${selection.hash}:${selection.path}`} root={record.path} path={selection.path} mode="commit" hash={selection.hash} oldPath={selection.oldPath ?? undefined} readOnly />
              ) : (
                <DiffView key={`${selection.mode}:${selection.path}`} root={record.path} path={selection.path} mode={selection.mode} readOnly />
              )}
            </Suspense>
          )}
        </div>
      </div>
    );
  }
  return (
    <Dialog
      title={<span data-testid="worktree-changes-title">{translate("worktree.changes.title", { branch: record.branch })}</span>}
      kind="worktree-changes"
      className="worktree-changes-dialog"
      onClose={onClose}
      initialFocus={close}
      footer={
        <Button ref={close} onClick={onClose}>
          {translate("worktree.changes.close")}
        </Button>
      }
    >
      {body}
    </Dialog>
  );
}
