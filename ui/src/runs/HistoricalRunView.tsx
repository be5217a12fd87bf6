// A run opened from the history. A past run shows read-only from its snapshot and log; the
// project's own latest run shows live from the run model, so its panel follows it and offers to
// resume or stop it.
import { formatDuration, formatElapsed } from "../base/format";
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import type { StoreState } from "../base/store_state";
import { translate } from "../base/translate";
import { closeHistoricalRun, runBusy } from "./run_actions";
import { historicalRunFields, runTokens, type RunRow } from "./history_rows";
import { RunPanel } from "./RunPanel";
import { runEndSeconds, runStartSeconds, runView } from "./run_view";
import { useNow } from "./use_now";

export interface HistoricalRun {
  entry: RunRow;
  snapshot: Record<string, unknown> | null;
  log: unknown[];
  phaseFilter: boolean;
}

/** Whether a history row is the run the run model holds (started, or finished last). */
export function isModelRun(state: StoreState, row: RunRow): boolean {
  const started = state.run.started as { run?: unknown; project?: unknown } | null;
  const runId = typeof started?.run === "string" ? started.run : (state.run.finished?.run ?? null);
  if (runId === null || runId !== row.runId) return false;
  return typeof started?.project !== "string" || started.project === row.projectPath;
}

export function HistoricalRunView() {
  const historical = useUiState((state) => state.ui.historicalRun) as HistoricalRun | null;
  const live = useUiState((state) => historical !== null && isModelRun(state, historical.entry));
  if (!historical) return null;
  const { entry } = historical;
  return (
    <div className="build-historical" data-testid="historical-run">
      <div className="build-historical-bar" role="status">
        <span className="text-12">{translate("run.historical", { run: entry.runId || "—" })}</span>
        <Button variant="ghost" onClick={closeHistoricalRun}>
          {translate("run.historical.back")}
        </Button>
      </div>
      {live ? (
        <LiveRunPanel />
      ) : (
        <RunPanel
          fields={historicalRunFields(entry, historical.snapshot, historical.log)}
          log={historical.log}
          duration={entry.endedAt !== null ? formatDuration(entry.endedAt - entry.startedAt) : "—"}
          tokens={runTokens(entry)}
          cost={entry.costUsd ?? null}
          live={false}
          readOnly
          phaseFilter={historical.phaseFilter}
        />
      )}
    </div>
  );
}

function LiveRunPanel() {
  const run = useUiState((state) => state.run);
  const busy = useUiState(runBusy);
  const now = useNow(busy);
  const view = runView(run);
  const start = runStartSeconds(run);
  const end = busy ? null : runEndSeconds(run);
  let duration = "—";
  if (start !== null && busy) duration = formatElapsed(Math.max(0, Math.floor(now / 1000) - start));
  else if (start !== null && end !== null) duration = formatDuration(end - start);
  return <RunPanel fields={run} log={run.log} duration={duration} tokens={view.tokens} cost={view.cost} live readOnly={false} phaseFilter />;
}
