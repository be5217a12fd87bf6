// The /ai-context artifacts diff: its entries read from the session's last diff event, and the
// kind of each line of a unified diff (which colours it).

export interface DiffEntry {
  path: string;
  changed: boolean;
  diff: string;
}

/** The entries of a `command.diff` event; anything malformed is left out. */
export function diffEntries(event: unknown): DiffEntry[] {
  const entries = (event as { entries?: unknown } | null)?.entries;
  if (!Array.isArray(entries)) return [];
  return entries
    .filter((entry): entry is Record<string, unknown> => !!entry && typeof entry === "object" && typeof entry.path === "string")
    .map((entry) => ({
      path: entry.path as string,
      changed: entry.status === "alterado",
      diff: typeof entry.diff === "string" ? entry.diff : "",
    }));
}

export type DiffLineKind = "header" | "hunk" | "added" | "removed" | "meta" | "context";

const META = ["diff ", "index ", "new file", "deleted file", "\\ "];

export function diffLineKind(line: string): DiffLineKind {
  if (line.startsWith("+++ ") || line.startsWith("--- ")) return "header";
  if (line.startsWith("@@")) return "hunk";
  if (line.startsWith("+")) return "added";
  if (line.startsWith("-")) return "removed";
  if (META.some((prefix) => line.startsWith(prefix))) return "meta";
  return "context";
}
