// Asks the backend for the dashboard's metrics datasets, and parses their text, keeping only
// well-formed arrays. Where the host lets a worker send the call itself, the answers are read
// where the view is built (a worker when there is one); elsewhere the page reads them as streams
// of bytes and hands them over as they arrive. Either way a large answer never stops the page.
import { commandStreamRequest, invokeCommandStream } from "../base/adapter";
import type { CommandRequest } from "../base/command_request";
import type { MetricsDataset, PainelFilters } from "./types";
import { lastMonthStart, periodWindows } from "./windows";

export interface DatasetQuery {
  project: string | null;
  from: number;
  to: number;
  engine?: string;
  model?: string;
}

/** One answer: the call for its reader to send, or its bytes already arriving on the page. */
export type DatasetAnswer = { request: CommandRequest } | { stream: ReadableStream<Uint8Array> };

/** The answers of a dashboard load, unparsed. */
export interface DatasetAnswers {
  period: DatasetAnswer;
  /** The month's own answer; null when the month is cut from the period's rows. */
  month: DatasetAnswer | null;
  /** Where the month starts (Unix seconds). */
  monthFrom: number;
}

const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

export function readDatasetStream(query: DatasetQuery): Promise<ReadableStream<Uint8Array>> {
  return invokeCommandStream("metrics_dataset", { query });
}

/** A dataset's answer: the call itself when the host lets a worker send it, else its bytes as they arrive. */
async function datasetAnswer(query: DatasetQuery): Promise<DatasetAnswer> {
  const request = commandStreamRequest("metrics_dataset", { query });
  return request ? { request } : { stream: await readDatasetStream(query) };
}

/** A `metrics_dataset` answer's text as a dataset; anything but arrays reads as empty. */
export function parseDataset(text: string): MetricsDataset {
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
export async function readPainelDatasets(filters: PainelFilters, now: Date): Promise<DatasetAnswers> {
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
    return { period: await datasetAnswer(period), month: null, monthFrom: month.from };
  }
  const [periodAnswer, monthAnswer] = await Promise.all([datasetAnswer(period), datasetAnswer(month)]);
  return { period: periodAnswer, month: monthAnswer, monthFrom: month.from };
}

/** The period's and the month's datasets of a load's answer texts (no month text: cut from the period). */
export function parsePainelDatasets(period: string, month: string | null, monthFrom: number): [dataset: MetricsDataset, globalMonth: MetricsDataset] {
  const dataset = parseDataset(period);
  return [dataset, month === null ? startedFrom(dataset, monthFrom) : parseDataset(month)];
}
