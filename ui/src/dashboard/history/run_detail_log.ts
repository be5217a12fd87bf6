// The log a history row's detail shows: the live run's, this window's lines of that project,
// else the project's developer log file; null when none can be had.
import { invokeCommand } from "../../base/adapter";
import type { StoreState } from "../../base/store_state";
import { developerLogEntries, type RunRow } from "../../runs";

const DEVELOPER_LOG = ".phases/logs/developer.log";

function eventTime(event: unknown): number | null {
  const ts = (event as { ts?: unknown } | null)?.ts;
  const parsed = typeof ts === "string" ? Date.parse(ts) : Number.NaN;
  return Number.isNaN(parsed) ? null : parsed / 1000;
}

/** The log from the window's run slice, or null to look further. */
export function sliceLog(state: StoreState, row: RunRow, nowMs: number): unknown[] | null {
  const { run } = state;
  const startedRun = (run.started as { run?: unknown } | null)?.run;
  const finishedRun = run.finished?.run;
  const sameProject = state.project.current?.path === row.projectPath;
  if (startedRun === row.runId && (run.starting || run.active) && sameProject && run.log.length > 0) return run.log;
  const ofProject = run.log.filter((event) => (event as { project?: unknown }).project === row.projectPath);
  if (ofProject.length === 0) return null;
  if (startedRun === row.runId || finishedRun === row.runId) return ofProject;
  const end = row.endedAt ?? nowMs / 1000;
  const within = ofProject.filter((event) => {
    const at = eventTime(event);
    return at !== null && at >= row.startedAt && at <= end;
  });
  return within.length > 0 ? within : null;
}

/** The run's lines of the project's developer log; null when unreadable, empty or none fall in the run. */
export async function fileLog(row: RunRow, nowMs: number): Promise<unknown[] | null> {
  try {
    const content = await invokeCommand<{ text?: unknown } | null>("file_read", { path: `${row.projectPath.replace(/\/$/, "")}/${DEVELOPER_LOG}` });
    const text = typeof content?.text === "string" ? content.text : "";
    const entries = developerLogEntries(text, row.startedAt, row.endedAt ?? Math.floor(nowMs / 1000));
    return entries.length > 0 ? entries : null;
  } catch {
    return null;
  }
}
