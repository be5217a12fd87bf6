// Reads a metrics dataset from the backend, keeping only well-formed arrays.
import { invokeCommand } from "../shell/adapter";
import type { MetricsDataset } from "./types";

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
