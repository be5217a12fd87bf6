// The git state of an open file for its tab's colour: untracked, added or modified, from the
// project's git status (paths relative to the project folder).
import { useUiState } from "../base/store";

type GitState = "untracked" | "added" | "modified";

interface StatusEntry {
  path: string;
  kind?: string;
}

export function useTabGitStates(): (path: string) => GitState | undefined {
  const root = useUiState((state) => state.project.current?.path ?? null);
  const status = useUiState((state) => state.git.status) as { staged: StatusEntry[]; unstaged: StatusEntry[]; untracked: string[] } | null;
  return (path) => {
    if (!root || !status) return undefined;
    const prefix = root.replace(/[\\/]+$/, "") + "/";
    if (!path.startsWith(prefix)) return undefined;
    const relative = path.slice(prefix.length);
    if (status.untracked.includes(relative)) return "untracked";
    const staged = status.staged.find((entry) => entry.path === relative);
    if (staged?.kind === "added") return "added";
    if (staged || status.unstaged.some((entry) => entry.path === relative)) return "modified";
    return undefined;
  };
}
