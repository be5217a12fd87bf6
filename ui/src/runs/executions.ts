// The window's active executions as the `executions` slice keeps them, by the folder they work in.
import { uiStore } from "../base/store";

interface ExecutionEntry {
  mainProject?: unknown;
}

/** The main project of a folder: the execution entry's `mainProject` for it, else the folder itself. */
export function mainProjectOf(path: string): string {
  const entry = uiStore.getState().executions.entries[path] as ExecutionEntry | undefined;
  return typeof entry?.mainProject === "string" ? entry.mainProject : path;
}

/** The worktree folder of a path: the path when its main project differs from it, else null. */
export function worktreePathOf(path: string): string | null {
  return mainProjectOf(path) === path ? null : path;
}
