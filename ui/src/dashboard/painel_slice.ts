// The dashboard's slice of the window's store.
import { PERIODS, type Period, type PainelFilters, type PainelView } from "./types";

/** The filters as stored: other screens may set the period as plain text. */
export type StoredFilters = Omit<PainelFilters, "period"> & { period: string };

/** The stored filters with a known period ("30d" for anything else). */
export function painelFilters(stored: StoredFilters): PainelFilters {
  const period = (PERIODS as readonly string[]).includes(stored.period) ? (stored.period as Period) : "30d";
  return { ...stored, period };
}

export interface PainelSlice {
  filters: StoredFilters;
  view: PainelView | null;
  loading: boolean;
  trelloLoading: boolean;
  error: string | null;
  trelloReadAt: number | null;
  boards: Array<{ id: string; name: string }>;
  projects: string[];
  exportStatus: { state: "idle" | "exporting" | "saved" | "cancelled" | "error"; message: string | null };
}
