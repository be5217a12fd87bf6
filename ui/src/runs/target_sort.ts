// The order of the targets dialog: by date (newest first at first) or by name (Portuguese
// collation, case and accents ignored); targets without a date go last, ties by name.
export type TargetColumn = "name" | "date";

export interface TargetSort {
  column: TargetColumn;
  ascending: boolean;
}

export interface SortableTarget {
  name: string;
  date: number | null;
}

export const INITIAL_TARGET_SORT: TargetSort = { column: "date", ascending: false };

const collator = new Intl.Collator("pt-BR", { sensitivity: "base" });

/** Choosing the sorted column reverses it; another column sorts ascending. */
export function nextTargetSort(current: TargetSort, column: TargetColumn): TargetSort {
  return current.column === column ? { column, ascending: !current.ascending } : { column, ascending: true };
}

export function sortTargets<T extends SortableTarget>(targets: readonly T[], sort: TargetSort): T[] {
  const byName = (a: T, b: T) => collator.compare(a.name, b.name);
  return [...targets].sort((a, b) => {
    if (sort.column === "name") return sort.ascending ? byName(a, b) : byName(b, a);
    if (a.date === null || b.date === null) return a.date === b.date ? byName(a, b) : a.date === null ? 1 : -1;
    return (sort.ascending ? a.date - b.date : b.date - a.date) || byName(a, b);
  });
}
