// Opening diffs from the git views: a working file's diff or a commit file's, as editor tabs.
import { openTab } from "../workspace";
import { setGit } from "./git_slice";
import type { WorkingMode } from "./git_types";

export function joinRoot(root: string, path: string): string {
  return `${root.replace(/\/+$/, "")}/${path.replace(/^\/+/, "")}`;
}

export function selectWorkingFile(root: string, path: string, mode: WorkingMode): void {
  setGit({ selected: { path, mode } });
  openTab({ kind: "diff", path: joinRoot(root, path), mode });
}

export function selectCommitFile(root: string, hash: string, path: string, oldPath: string | null): void {
  setGit({ commitFile: { hash, path } });
  openTab({ kind: "diff", path: joinRoot(root, path), mode: "commit", hash, ...(oldPath ? { oldPath } : {}) });
}
