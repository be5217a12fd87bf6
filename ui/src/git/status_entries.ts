// The rows of the status tree, computed once per status: staged entries, then the changes
// (conflicts first), as a flat list or as folders and files in natural order.
import type { ChangeKind, GitStatus, WorkingMode } from "./git_types";

export type EntryKind = ChangeKind | "conflict";

export interface StatusRowEntry {
  path: string;
  kind: EntryKind;
  mode: WorkingMode;
}

export type StatusRow =
  | { type: "entry"; key: string; entry: StatusRowEntry; depth: number }
  | { type: "folder"; key: string; name: string; depth: number };

export const LETTERS: Record<EntryKind, { letter: string; tone: string; title: string }> = {
  modificado: { letter: "M", tone: "warning", title: "git.kind.modificado" },
  novo: { letter: "A", tone: "success", title: "git.kind.novo" },
  removido: { letter: "D", tone: "danger", title: "git.kind.removido" },
  renomeado: { letter: "R", tone: "neutral", title: "git.kind.renomeado" },
  untracked: { letter: "?", tone: "success", title: "git.kind.untracked" },
  conflict: { letter: "U", tone: "danger", title: "git.kind.conflict" },
};

export function stagedEntries(status: GitStatus): StatusRowEntry[] {
  return status.staged.map((entry) => ({ path: entry.path, kind: entry.kind, mode: "staged" }));
}

export function changeEntries(status: GitStatus): StatusRowEntry[] {
  const conflicts = new Set(status.conflicts);
  const unstaged: StatusRowEntry[] = status.unstaged.map((entry) => ({
    path: entry.path,
    kind: conflicts.has(entry.path) ? "conflict" : entry.kind,
    mode: "unstaged",
  }));
  const untracked: StatusRowEntry[] = status.untracked.map((path) => ({ path, kind: "untracked", mode: "untracked" }));
  const all = [...unstaged, ...untracked];
  return [...all.filter((entry) => entry.kind === "conflict"), ...all.filter((entry) => entry.kind !== "conflict")];
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

export function naturalCompare(a: string, b: string): number {
  return collator.compare(a, b);
}

export function listRows(entries: StatusRowEntry[], section: string): StatusRow[] {
  return entries.map((entry) => ({ type: "entry", key: `${section}:${entry.path}`, entry, depth: 0 }));
}

interface Folder {
  folders: Map<string, Folder>;
  files: Array<{ name: string; entry: StatusRowEntry }>;
}

/** Folders first, then files, each in natural case-insensitive order, at every level. */
export function treeRows(entries: StatusRowEntry[], section: string): StatusRow[] {
  const root: Folder = { folders: new Map(), files: [] };
  for (const entry of entries) {
    const parts = entry.path.split("/");
    let folder = root;
    for (const part of parts.slice(0, -1)) {
      let next = folder.folders.get(part);
      if (!next) {
        next = { folders: new Map(), files: [] };
        folder.folders.set(part, next);
      }
      folder = next;
    }
    folder.files.push({ name: parts[parts.length - 1], entry });
  }
  const rows: StatusRow[] = [];
  const walk = (folder: Folder, depth: number, prefix: string) => {
    for (const name of [...folder.folders.keys()].sort(naturalCompare)) {
      const path = `${prefix}${name}/`;
      rows.push({ type: "folder", key: `${section}:dir:${path}`, name, depth });
      walk(folder.folders.get(name)!, depth + 1, path);
    }
    for (const file of [...folder.files].sort((a, b) => naturalCompare(a.name, b.name))) {
      rows.push({ type: "entry", key: `${section}:${file.entry.path}`, entry: file.entry, depth });
    }
  };
  walk(root, 0, "");
  return rows;
}

export function fileName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}
