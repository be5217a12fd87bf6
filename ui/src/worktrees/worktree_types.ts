// The worktree records, availability, integration results and notices as the backend and the
// `worktrees` slice hold them.
export type WorktreeStatus = "ativa" | "concluida" | "mantida" | "integrada" | "orfa";
export type WorktreeOutcome = "ok" | "falha" | "cancelada";
export type OrphanCause = "sem-execucao" | "nao-registrada" | "pasta-ausente";

export interface WorktreeRecord {
  id: string;
  project: string;
  path: string;
  branch: string;
  baseBranch: string | null;
  baseCommit: string | null;
  kind: "run" | "session";
  command: string | null;
  executionId: string | null;
  status: WorktreeStatus;
  outcome: WorktreeOutcome | null;
  orphanCause: OrphanCause | null;
  commitsAhead: number;
  dirtyFiles: number;
  createdAt: number;
  endedAt: number | null;
}

export interface WorktreeAvailability {
  available: boolean;
  code: string | null;
  reason: string | null;
  baseBranch: string | null;
  head: string | null;
}

export interface IntegrateResult {
  status: "merged" | "up_to_date" | "conflict_aborted";
  head: string;
  conflicts: string[];
  commit: string | null;
}

export interface WorktreeNotice {
  worktreeId: string;
  path: string;
  branch: string;
  outcome: WorktreeOutcome | null;
}

/** What `executions.entries` holds for a folder a worktree run or session works in. */
export interface WorktreeExecutionEntry {
  mainProject: string;
  worktreeId: string;
  branch: string;
  run?: unknown;
}
