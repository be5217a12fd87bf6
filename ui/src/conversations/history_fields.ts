// Converting the core's event fields into the values the history rows store.

/** An ISO 8601 text as whole Unix seconds; null when absent, empty or unreadable. */
export function unixSeconds(value: unknown): number | null {
  if (typeof value !== "string" || value === "") return null;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : Math.floor(ms / 1000);
}

/** A decimal text's leading digits as an integer; 0 when absent or unreadable. */
export function tokenCount(value: unknown): number {
  if (typeof value !== "string") return 0;
  const parsed = Number.parseInt(value, 10);
  return Number.isNaN(parsed) ? 0 : parsed;
}

/** A decimal text as a number; 0 when absent or unreadable. */
export function costValue(value: unknown): number {
  if (typeof value !== "string") return 0;
  const parsed = Number.parseFloat(value);
  return Number.isFinite(parsed) ? parsed : 0;
}

const PHASE_FIELDS: ReadonlyArray<[string, "number" | "string"]> = [
  ["num", "number"],
  ["title", "string"],
  ["status", "string"],
  ["attempt", "number"],
  ["model", "string"],
  ["effort", "string"],
];

/** The phases of a snapshot reduced to the stored fields; a field of the wrong type is left out. */
export function snapshotPhases(snapshot: unknown): Record<string, unknown>[] {
  const phases = (snapshot as { state?: { run?: { phases?: unknown } } } | null)?.state?.run?.phases;
  if (!Array.isArray(phases)) return [];
  return phases
    .filter((phase): phase is Record<string, unknown> => !!phase && typeof phase === "object")
    .map((phase) => {
      const kept: Record<string, unknown> = {};
      for (const [name, type] of PHASE_FIELDS) if (typeof phase[name] === type) kept[name] = phase[name];
      return kept;
    })
    .filter((phase) => typeof phase.num === "number");
}
