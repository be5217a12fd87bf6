// What the dashboard area adds to the window's state; other floors reach the area through here.
import type { PainelSlice } from "./painel_slice";

declare module "../base/store_state" {
  interface StoreState {
    painel: PainelSlice;
  }
}

/** The slice's initial values: the last 30 days of every project and board, nothing loaded. */
export function initialPainelSlice(): PainelSlice {
  return {
    filters: { period: "30d", project: null, boardId: "all", currency: "USD" },
    view: null,
    loading: false,
    trelloLoading: false,
    error: null,
    trelloReadAt: null,
    boards: [],
    projects: [],
    exportStatus: { state: "idle", message: null },
  };
}
