// The review screen's groups: the changes not saved yet, then one read-only group per phase of
// the last build's commits, filled as each commit's files arrive.
import { useEffect, useSyncExternalStore } from "react";
import { invokeCommand } from "../base/adapter";
import { phaseCommitsSince, phaseNumber } from "./commit_subjects";
import type { ChangeKind, CommitFile, FileDiff, GitStatus, LogEntry } from "./git_types";

export interface ReviewItem {
  path: string;
  kind: ChangeKind;
  mode: "unstaged" | "staged" | "untracked" | "commit";
  hash?: string;
  oldPath?: string;
}

export interface ReviewGroup {
  id: string;
  kind: "unsaved" | "phase";
  phase: number | null;
  readOnly: boolean;
  commits: string[];
  pending: boolean;
  items: ReviewItem[];
}

export function reviewItemKey(item: ReviewItem): string {
  return `${item.mode}\0${item.hash ?? ""}\0${item.path}`;
}

const commitFiles = new Map<string, CommitFile[]>();
const asked = new Set<string>();
const listeners = new Set<() => void>();
let version = 0;

function filesKey(root: string, hash: string): string {
  return `${root}\0${hash}`;
}

function notify(): void {
  version += 1;
  for (const listener of [...listeners]) listener();
}

/** Asks a commit's files once per root and hash for the life of the page; a failure is asked again later. */
export function requestCommitFiles(root: string, hash: string): void {
  const key = filesKey(root, hash);
  if (commitFiles.has(key) || asked.has(key)) return;
  asked.add(key);
  invokeCommand<CommitFile[] | null>("git_commit_files", { root, hash }).then(
    (files) => {
      commitFiles.set(key, files ?? []);
      notify();
    },
    () => asked.delete(key),
  );
}

export function useCommitFilesVersion(): number {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => version,
  );
}

const byPath = (a: ReviewItem, b: ReviewItem) => a.path.localeCompare(b.path);

export function unsavedItems(status: GitStatus): ReviewItem[] {
  const seen = new Set<string>();
  const items: ReviewItem[] = [];
  for (const entry of status.unstaged) {
    seen.add(entry.path);
    items.push({ path: entry.path, kind: entry.kind, mode: "unstaged" });
  }
  for (const entry of status.staged) {
    if (seen.has(entry.path)) continue;
    seen.add(entry.path);
    items.push({ path: entry.path, kind: entry.kind, mode: "staged" });
  }
  for (const path of status.untracked) {
    if (seen.has(path)) continue;
    seen.add(path);
    items.push({ path, kind: "untracked", mode: "untracked" });
  }
  return items.sort(byPath);
}

export function reviewGroups(
  root: string,
  status: GitStatus,
  log: LogEntry[],
  buildStart: number | null,
  filesOf: (root: string, hash: string) => CommitFile[] | undefined,
): ReviewGroup[] {
  const groups: ReviewGroup[] = [
    { id: "unsaved", kind: "unsaved", phase: null, readOnly: false, commits: [], pending: false, items: unsavedItems(status) },
  ];
  const phases = new Map<number, ReviewGroup>();
  for (const entry of phaseCommitsSince(log, buildStart)) {
    const phase = phaseNumber(entry)!;
    let group = phases.get(phase);
    if (!group) {
      group = { id: `phase-${phase}`, kind: "phase", phase, readOnly: true, commits: [], pending: false, items: [] };
      phases.set(phase, group);
    }
    group.commits.push(entry.hash);
    const files = filesOf(root, entry.hash);
    if (!files) {
      group.pending = true;
      continue;
    }
    for (const file of files) {
      if (group.items.some((item) => item.path === file.path)) continue;
      group.items.push({ path: file.path, kind: file.kind, mode: "commit", hash: entry.hash, ...(file.old_path && file.kind === "renomeado" ? { oldPath: file.old_path } : {}) });
    }
  }
  return [...groups, ...[...phases.values()].sort((a, b) => a.phase! - b.phase!)];
}

export function loadedCommitFiles(root: string, hash: string): CommitFile[] | undefined {
  return commitFiles.get(filesKey(root, hash));
}

/** Asks the files of every phase commit still missing. */
export function useRequestMissingFiles(root: string, groups: ReviewGroup[]): void {
  useEffect(() => {
    for (const group of groups) {
      if (!group.pending) continue;
      for (const hash of group.commits) if (!loadedCommitFiles(root, hash)) requestCommitFiles(root, hash);
    }
  });
}

export interface DiffStats {
  added: number;
  removed: number;
}

function countLines(text: string): number {
  const pieces = text.split("\n");
  return pieces[pieces.length - 1] === "" ? pieces.length - 1 : pieces.length;
}

export function diffStats(diff: FileDiff): DiffStats | null {
  if (diff.patch.trim() !== "") {
    let added = 0;
    let removed = 0;
    for (const line of diff.patch.split("\n")) {
      if (line.startsWith("+") && !line.startsWith("+++")) added += 1;
      else if (line.startsWith("-") && !line.startsWith("---")) removed += 1;
    }
    return added === 0 && removed === 0 ? null : { added, removed };
  }
  if (diff.before === diff.after) return null;
  if (diff.before === "") return { added: countLines(diff.after), removed: 0 };
  if (diff.after === "") return { added: 0, removed: countLines(diff.before) };
  return null;
}
