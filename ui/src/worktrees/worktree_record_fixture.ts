// A worktree record for tests, finished and clean unless told otherwise.
import type { WorktreeRecord } from "./worktree_types";

export function record(fields: Partial<WorktreeRecord> = {}): WorktreeRecord {
  return {
    id: "w1",
    project: "/p",
    path: "/dados/worktrees/abc/0307-091502",
    branch: "korvane/login-0307-091502",
    baseBranch: "main",
    baseCommit: "c0ffee",
    kind: "run",
    command: null,
    executionId: null,
    status: "concluida",
    outcome: null,
    orphanCause: null,
    commitsAhead: 0,
    dirtyFiles: 0,
    createdAt: 1,
    endedAt: null,
    ...fields,
  };
}
