// How many files a run's phase commits changed: the phase commits among the last 100 of the
// project made at or after the run's start, and the distinct paths they touch.
import { invokeCommand } from "../base/adapter";

const PHASE_SUBJECT = /^\(phase-\d+\) /;

interface LogEntry {
  hash?: unknown;
  message?: unknown;
  date?: unknown;
}

export async function countChangedFiles(root: string, startSeconds: number): Promise<number> {
  const entries = (await invokeCommand<LogEntry[]>("git_log", { root, limit: 100 })) ?? [];
  const hashes = entries
    .filter((entry) => typeof entry.message === "string" && PHASE_SUBJECT.test(entry.message))
    .filter((entry) => typeof entry.date === "string" && Math.floor(Date.parse(entry.date) / 1000) >= startSeconds)
    .map((entry) => String(entry.hash));
  const paths = new Set<string>();
  for (const hash of hashes) {
    const files = (await invokeCommand<Array<{ path?: unknown }>>("git_commit_files", { root, hash })) ?? [];
    for (const file of files) if (typeof file.path === "string") paths.add(file.path);
  }
  return paths.size;
}
