// The window's cache of the dashboard's metrics dataset per project, and the per-run samples
// that estimates use.
import { useEffect, useMemo, useSyncExternalStore } from "react";
import { invokeCommand } from "../base/adapter";
import { useUiState } from "../base/store";
import { useHistory } from "./history_cache";
import { cacheKey, KeyedCache } from "./keyed_cache";

interface Row {
  [field: string]: unknown;
}

export interface MetricsDataset {
  runs: Row[];
  sessions: Row[];
  phases: Row[];
  projects: Row[];
}

export interface Metrics {
  dataset: MetricsDataset;
  /** Distinct done phases per run id. */
  done: Map<string, number>;
}

const list = (value: unknown): Row[] => (Array.isArray(value) ? value : []);

/** Per run, the number of distinct phase numbers done among the dataset's phases of its row. */
export function donePhases(dataset: MetricsDataset): Map<string, number> {
  const done = new Map<string, number>();
  for (const run of dataset.runs) {
    if (typeof run.runId !== "string") continue;
    const nums = new Set(dataset.phases.filter((phase) => phase.status === "done" && phase.runRowId === run.id).map((phase) => phase.num));
    done.set(run.runId, nums.size);
  }
  return done;
}

export const metricsCache = new KeyedCache<Metrics>(async (project) => {
  const answer = await invokeCommand<Partial<MetricsDataset> | null>("metrics_dataset", {
    query: { project, from: 0, to: Math.floor(Date.now() / 1000) },
  });
  const dataset = { runs: list(answer?.runs), sessions: list(answer?.sessions), phases: list(answer?.phases), projects: list(answer?.projects) };
  return { dataset, done: donePhases(dataset) };
});

export interface MetricsView {
  status: "loading" | "ready" | "error";
  dataset: MetricsDataset | null;
  done: Map<string, number> | null;
}

/** The metrics dataset of a project; no project loads nothing. */
export function useMetrics(project: string | null): MetricsView {
  const epoch = useUiState((state) => state.userEpoch);
  const version = useUiState((state) => state.history.version);
  const key = cacheKey(epoch, version, project);
  useEffect(() => {
    if (project !== null) metricsCache.load(key, project);
  }, [key, project]);
  const entry = useSyncExternalStore(metricsCache.subscribe, () => (project === null ? undefined : metricsCache.get(key)));
  return { status: entry?.status ?? "loading", dataset: entry?.value?.dataset ?? null, done: entry?.value?.done ?? null };
}

export interface RunSample {
  runId: string;
  status: string;
  startedAt: number | null;
  endedAt: number | null;
  costUsd: number | null;
  donePhases: number;
}

/** One sample per history run of the project once both the history and the metrics are ready; else null. */
export function useRunSamples(project: string | null): RunSample[] | null {
  const history = useHistory(project);
  const metrics = useMetrics(project);
  return useMemo(() => {
    if (history.loading || !history.history || metrics.status !== "ready" || !metrics.done) return null;
    return (history.history.runs as Row[]).map((run) => ({
      runId: String(run.runId),
      status: String(run.status),
      startedAt: typeof run.startedAt === "number" ? run.startedAt : null,
      endedAt: typeof run.endedAt === "number" ? run.endedAt : null,
      costUsd: typeof run.costUsd === "number" ? run.costUsd : null,
      donePhases: metrics.done!.get(String(run.runId)) ?? 0,
    }));
  }, [history.loading, history.history, metrics.status, metrics.done]);
}
