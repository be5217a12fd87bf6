// The run and session history as the backend lists it, and the display status of a run.
import { useHistory } from "../history";

/** A run row of `history_list`; times are whole Unix seconds. */
export interface RunRecord {
  runId: string;
  projectPath: string;
  startedAt: number;
  endedAt: number | null;
  status: string;
  input: string;
  tokensIn?: number;
  tokensOut?: number;
  tokensCacheRead?: number;
  tokensCacheCreate?: number;
}

export interface RunHistory {
  runs: RunRecord[];
  sessions: unknown[];
}

export type RunDisplayStatus = "em-andamento" | "concluida" | "cancelada" | "nao-iniciou" | "falhou";

/** How a run reads in the history lists. */
export function runStatusOf(run: RunRecord): RunDisplayStatus {
  if (run.status === "running") return "em-andamento";
  if (run.status === "finished") return "concluida";
  if (run.status === "cancelado") return "cancelada";
  const tokens = (run.tokensIn ?? 0) + (run.tokensOut ?? 0) + (run.tokensCacheRead ?? 0) + (run.tokensCacheCreate ?? 0);
  if (tokens === 0 && run.endedAt !== null && run.endedAt - run.startedAt < 1) return "nao-iniciou";
  return "falhou";
}

/** The history of one project, or of every project with null, through the window's history cache. */
export function useRunHistory(project: string | null): RunHistory | null {
  const { history } = useHistory(project);
  return history as RunHistory | null;
}
