// Refreshing the git slice from the backend (status, log, branches) and paging the history.
// Answers are last-writer-wins: a newer refresh or a project switch makes an older answer stale.
import { errorText, invokeCommand, logToBackend } from "../base/adapter";
import { translate } from "../base/translate";
import { currentProjectPath, gitSlice, recordResult, setGit } from "./git_slice";
import type { BranchesInfo, GitSlice, GitStatus, LogEntry } from "./git_types";

export const LOG_PAGE = 20;

let refreshSeq = 0;

type Settled<T> = { ok: true; value: T } | { ok: false; error: string };

function settle<T>(promise: Promise<T>): Promise<Settled<T>> {
  return promise.then(
    (value) => ({ ok: true as const, value }),
    (error: unknown) => ({ ok: false as const, error: errorText(error) }),
  );
}

function emptyStatus(): GitStatus {
  return { staged: [], unstaged: [], untracked: [], conflicts: [] };
}

/** Refreshes the slice; answers the failure text (null on success or when the answer was stale). */
async function refresh(root: string): Promise<string | null> {
  refreshSeq += 1;
  const seq = refreshSeq;
  const project = currentProjectPath();
  const stale = () => seq !== refreshSeq || currentProjectPath() !== project;
  if (gitSlice().status === null) setGit({ loading: true });
  const limit = Math.max(LOG_PAGE, gitSlice().log.length);
  const branches = settle(invokeCommand<BranchesInfo | null>("git_branches", { root }));
  const main = await settle(
    Promise.all([invokeCommand<GitStatus | null>("git_status", { root }), invokeCommand<LogEntry[] | null>("git_log", { root, limit })]),
  );
  const branchAnswer = await branches;
  if (stale()) return null;
  if (!main.ok) {
    setGit({ loading: false, error: main.error });
    return main.error;
  }
  const [status, log] = main.value;
  const entries = log ?? [];
  const patch: Partial<GitSlice> = {
    status: status ?? emptyStatus(),
    log: entries,
    logExhausted: entries.length < limit,
    loading: false,
    branches: branchAnswer.ok ? branchAnswer.value : null,
    error: branchAnswer.ok ? null : branchAnswer.error,
  };
  const selected = gitSlice().commitSelected;
  if (selected !== null && !entries.some((entry) => entry.hash === selected)) {
    Object.assign(patch, { commitSelected: null, commitFiles: null, commitFilesError: null, commitFile: null });
  }
  setGit(patch);
  return branchAnswer.ok ? null : branchAnswer.error;
}

/** Refreshes and records a failure as the result line (kind null). */
export async function refreshGit(root: string): Promise<void> {
  const failure = await refresh(root);
  if (failure !== null) recordResult(null, "error", failure);
}

/** Refreshes and fails with the text instead of recording it (the panel's refresh button). */
export async function refreshGitQuietly(root: string): Promise<void> {
  const failure = await refresh(root);
  if (failure !== null) throw new Error(failure);
}

/** Loads the next page of history after the loaded entries. */
export async function loadMoreLog(root: string): Promise<void> {
  const git = gitSlice();
  if (git.logExhausted || git.logLoadingMore) return;
  const project = currentProjectPath();
  const seq = refreshSeq;
  setGit({ logLoadingMore: true });
  try {
    const page = (await invokeCommand<LogEntry[] | null>("git_log", { root, limit: LOG_PAGE, skip: git.log.length })) ?? [];
    if (seq !== refreshSeq || currentProjectPath() !== project) return;
    setGit((current) => {
      const known = new Set(current.log.map((entry) => entry.hash));
      const added = page.filter((entry) => !known.has(entry.hash) && (known.add(entry.hash), true));
      return { log: [...current.log, ...added], logExhausted: page.length < LOG_PAGE };
    });
  } catch (error) {
    logToBackend(translate("git.log.loadMoreFailed", { root, message: errorText(error) }));
  } finally {
    setGit({ logLoadingMore: false });
  }
}
