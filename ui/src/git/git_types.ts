// The shapes of the backend's git answers and of the interface's git slice.

export type ChangeKind = "modificado" | "novo" | "removido" | "renomeado" | "untracked";
export type WorkingMode = "staged" | "unstaged" | "untracked";
export type DiffMode = WorkingMode | "commit";

export interface StatusEntry {
  path: string;
  kind: ChangeKind;
}

export interface GitStatus {
  staged: StatusEntry[];
  unstaged: StatusEntry[];
  untracked: string[];
  conflicts: string[];
}

export interface LogRef {
  kind: "local" | "remote" | "tag";
  name: string;
}

export interface LogEntry {
  hash: string;
  message: string;
  author: string;
  date: string;
  head: boolean;
  refs: LogRef[];
  inUpstream: boolean;
  parents: string[];
  trailers: { phase: string | null; card: string | null; spec: string | null };
}

export interface BranchDetail {
  name: string;
  upstream: string | null;
  ahead: number | null;
  behind: number | null;
  lastCommitDate: string;
}

export interface BranchesInfo {
  current: string | null;
  branches: string[];
  detached: boolean;
  upstream: string | null;
  ahead: number | null;
  behind: number | null;
  remotes: string[];
  publishRemote: string | null;
  branchDetails: BranchDetail[];
  remoteBranches: string[];
  remoteDefault: string | null;
  rebaseBase: string | null;
  publishedSinceBase: number | null;
  mergeInProgress: boolean;
  mergeMessage: string | null;
  rebaseInProgress: boolean;
}

export interface CommitFile {
  path: string;
  kind: ChangeKind;
  old_path: string | null;
}

export interface FileDiff {
  patch: string;
  before: string;
  after: string;
}

export interface Hunk {
  from_a: number;
  to_a: number;
  from_b: number;
  to_b: number;
  expected_sha256: string;
}

export type OperationKind =
  | "commit"
  | "commitAndPush"
  | "commitAndSync"
  | "amend"
  | "sync"
  | "createBranch"
  | "publish"
  | "checkout"
  | "checkoutRemote"
  | "merge"
  | "stage"
  | "unstage"
  | "discard"
  | "revertHunk"
  | "fetch"
  | "pull"
  | "stash"
  | "stashPop"
  | "rebase"
  | "deleteBranch";

export interface GitOperation {
  kind: OperationKind;
  step: number;
  total: number;
  startedAt: number;
  call?: "restore" | "removeUntracked";
}

export interface GitResult {
  kind: OperationKind | null;
  status: "ok" | "error" | "warning";
  message: string;
  finishedAt: number;
}

export interface GitSlice {
  status: GitStatus | null;
  log: LogEntry[];
  loading: boolean;
  error: string | null;
  selected: { path: string; mode: WorkingMode } | null;
  diffLayout: "side-by-side" | "unified";
  commitSelected: string | null;
  commitFiles: CommitFile[] | null;
  commitFilesError: string | null;
  commitFile: { hash: string; path: string } | null;
  worktreeChange: { seq: number; path: string } | null;
  branches: BranchesInfo | null;
  operation: GitOperation | null;
  result: GitResult | null;
  toast: { id: number; message: string } | null;
  logExhausted: boolean;
  logLoadingMore: boolean;
}

export function initialGitSlice(): GitSlice {
  return {
    status: null,
    log: [],
    loading: false,
    error: null,
    selected: null,
    diffLayout: "side-by-side",
    commitSelected: null,
    commitFiles: null,
    commitFilesError: null,
    commitFile: null,
    worktreeChange: null,
    branches: null,
    operation: null,
    result: null,
    toast: null,
    logExhausted: false,
    logLoadingMore: false,
  };
}
