// Reads the dashboard's metrics datasets from the backend as the answers' bytes, and parses them,
// keeping only well-formed arrays. The reading runs on the page; the parsing wherever the view is
// built (a worker when there is one), so a large answer never stops the page.
import { invokeCommandBytes } from "../shell/adapter";
import type { MetricsDataset, PainelFilters } from "./types";
import { lastMonthStart, periodWindows } from "./windows";

export interface DatasetQuery {
  project: string | null;
  from: number;
  to: number;
  engine?: string;
  model?: string;
}

/** The answers of a dashboard load, unparsed. */
export interface DatasetBytes {
  period: ArrayBuffer;
  /** The month's own answer; null when the month is cut from the period's rows. */
  month: ArrayBuffer | null;
  /** Where the month starts (Unix seconds). */
  monthFrom: number;
}

const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

export function readDatasetBytes(query: DatasetQuery): Promise<ArrayBuffer> {
  return invokeCommandBytes("metrics_dataset", { query });
}

/** A `metrics_dataset` answer's bytes as a dataset; anything but arrays reads as empty. */
export function parseDataset(bytes: ArrayBuffer): MetricsDataset {
  const text = new TextDecoder().decode(bytes);
  const answer = (text === "" ? null : JSON.parse(text)) as Partial<MetricsDataset> | null;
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
 * The answers of a dashboard load: the period's, from the previous window's start with only the
 * set filters, and the month's of every project (from the start of last month) that the budget
 * needs. The two are read side by side, except when the period's read already holds every row of
 * the month (all projects, no engine or model filter, starting no later than last month): then
 * the month is cut from it rather than sent and parsed twice.
 */
export async function readPainelDatasets(filters: PainelFilters, now: Date): Promise<DatasetBytes> {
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
    return { period: await readDatasetBytes(period), month: null, monthFrom: month.from };
  }
  const [periodBytes, monthBytes] = await Promise.all([readDatasetBytes(period), readDatasetBytes(month)]);
  return { period: periodBytes, month: monthBytes, monthFrom: month.from };
}

/** The period's and the month's datasets of a load's answers. */
export function parsePainelDatasets(bytes: DatasetBytes): [dataset: MetricsDataset, globalMonth: MetricsDataset] {
  const dataset = parseDataset(bytes.period);
  return [dataset, bytes.month === null ? startedFrom(dataset, bytes.monthFrom) : parseDataset(bytes.month)];
}
