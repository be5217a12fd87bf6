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

const LINE_FEED = 0x0a;
const PLUS = 0x2b;
const MINUS = 0x2d;

/** The number of lines of a text split at line feeds, an empty last piece not counted. */
function countLines(text: string): number {
  let feeds = 0;
  for (let index = text.indexOf("\n"); index >= 0; index = text.indexOf("\n", index + 1)) feeds += 1;
  return text === "" || text.charCodeAt(text.length - 1) === LINE_FEED ? feeds : feeds + 1;
}

/** Whether the line at `start` opens with `marker` three times (a file header line of the patch). */
const isFileHeader = (patch: string, start: number, end: number, marker: number) =>
  end - start >= 3 && patch.charCodeAt(start + 1) === marker && patch.charCodeAt(start + 2) === marker;

/**
 * The added and removed lines of a patch, read in place: a large diff's patch is never split
 * into lines (the diff view calls this as it shows the diff).
 */
function patchStats(patch: string): DiffStats | null {
  let added = 0;
  let removed = 0;
  for (let start = 0; start < patch.length; ) {
    let end = patch.indexOf("\n", start);
    if (end < 0) end = patch.length;
    const marker = patch.charCodeAt(start);
    if (marker === PLUS && !isFileHeader(patch, start, end, PLUS)) added += 1;
    else if (marker === MINUS && !isFileHeader(patch, start, end, MINUS)) removed += 1;
    start = end + 1;
  }
  return added === 0 && removed === 0 ? null : { added, removed };
}

export function diffStats(diff: FileDiff): DiffStats | null {
  // A patch with anything but white space (as `trim` counts it) is read; otherwise the texts are compared.
  if (/\S/.test(diff.patch)) return patchStats(diff.patch);
  if (diff.before === diff.after) return null;
  if (diff.before === "") return { added: countLines(diff.after), removed: 0 };
  if (diff.after === "") return { added: 0, removed: countLines(diff.before) };
  return null;
}
