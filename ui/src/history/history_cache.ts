// The window's cache of `history_list` answers and the hook that reads through it.
import { useCallback, useEffect, useSyncExternalStore } from "react";
import { invokeCommand } from "../base/adapter";
import { useUiState } from "../base/store";
import { cacheKey, KeyedCache } from "./keyed_cache";

export interface HistoryAnswer {
  runs: unknown[];
  sessions: unknown[];
}

export const historyCache = new KeyedCache<HistoryAnswer>(async (project) => {
  const answer = await invokeCommand<Partial<HistoryAnswer> | null>("history_list", { project });
  return { runs: answer?.runs ?? [], sessions: answer?.sessions ?? [] };
});

export interface HistoryView {
  history: HistoryAnswer | null;
  loading: boolean;
  error: string | null;
  reload(): void;
}

/** The history of a project (null: every project), kept while a newer version loads. */
export function useHistory(project: string | null): HistoryView {
  const epoch = useUiState((state) => state.userEpoch);
  const version = useUiState((state) => state.history.version);
  const key = cacheKey(epoch, version, project);
  useEffect(() => historyCache.load(key, project), [key, project]);
  const entry = useSyncExternalStore(historyCache.subscribe, () => historyCache.get(key));
  const lastGood = useSyncExternalStore(historyCache.subscribe, () => historyCache.lastGoodOf(project));
  const reload = useCallback(() => historyCache.reload(key, project), [key, project]);
  const loading = !entry || entry.status === "loading";
  let history: HistoryAnswer | null = null;
  if (entry?.status === "ready") history = entry.value;
  else if (loading) history = lastGood;
  return { history, loading, error: entry?.error ?? null, reload };
}
