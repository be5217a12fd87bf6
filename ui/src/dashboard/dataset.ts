// Reads the dashboard's metrics datasets from the backend, keeping only well-formed arrays.
import { invokeCommand } from "../shell/adapter";
import type { MetricsDataset, PainelFilters } from "./types";
import { lastMonthStart, periodWindows } from "./windows";

export interface DatasetQuery {
  project: string | null;
  from: number;
  to: number;
  engine?: string;
  model?: string;
}

const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

export async function readDataset(query: DatasetQuery): Promise<MetricsDataset> {
  const answer = await invokeCommand<Partial<MetricsDataset> | null>("metrics_dataset", { query });
  return { runs: list(answer?.runs), sessions: list(answer?.sessions), phases: list(answer?.phases), projects: list(answer?.projects) };
}

/** The rows of a dataset started from `from` on, with the phases of those runs, in the same order. */
function startedFrom(dataset: MetricsDataset, from: number): MetricsDataset {
  const runs = dataset.runs.filter((run) => run.startedAt >= from);
  const ids = new Set(runs.map((run) => run.id));
  return {
    runs,
    sessions: dataset.sessions.filter((session) => session.startedAt >= from),
    phases: dataset.phases.filter((phase) => ids.has(phase.runRowId)),
    projects: [...dataset.projects],
  };
}

/**
 * The datasets of a dashboard load: the period's, from the previous window's start with only the
 * set filters, and the month's of every project (from the start of last month) that the budget
 * needs. The two are read side by side, except when the period's read already holds every row of
 * the month (all projects, no engine or model filter, starting no later than last month): then
 * the month is cut from it rather than sent and parsed twice.
 */
export async function readPainelDatasets(filters: PainelFilters, now: Date): Promise<[dataset: MetricsDataset, globalMonth: MetricsDataset]> {
  const { window, previousWindow } = periodWindows(filters.period, now);
  const period: DatasetQuery = {
    project: filters.project,
    from: previousWindow.from,
    to: window.to,
    ...(filters.engine ? { engine: filters.engine } : {}),
    ...(filters.model ? { model: filters.model } : {}),
  };
  const month: DatasetQuery = { project: null, from: lastMonthStart(now), to: window.to };
  if (period.project === null && !period.engine && !period.model && period.from <= month.from) {
    const dataset = await readDataset(period);
    return [dataset, startedFrom(dataset, month.from)];
  }
  return Promise.all([readDataset(period), readDataset(month)]);
}
