// A past run opened from the history, read-only: header, phase bar, phases and log.
import { useState } from "react";
import { formatCost, formatDuration, formatTokens } from "../dashboard/format";
import { Button } from "../shell/dialogs/Button";
import { useUiState } from "../shell/store";
import { translate } from "../shell/translate";
import { closeHistoricalRun } from "./run_actions";
import { historicalRunFields, runTokens, type RunRow } from "./history_rows";
import { PhaseBar } from "./PhaseBar";
import { PhaseList } from "./PhaseList";
import { RunLogView } from "./RunLogView";
import { runBadgeStatus } from "./BuildLive";
import { runName, runView } from "./run_view";
import { RunStatusBadge } from "./RunStatusBadge";
import { RunDetailsRow } from "./RunDetailsRow";
import { runDetails } from "./run_details";

export interface HistoricalRun {
  entry: RunRow;
  snapshot: Record<string, unknown> | null;
  log: unknown[];
  phaseFilter: boolean;
}

export function HistoricalRunView() {
  const historical = useUiState((state) => state.ui.historicalRun) as HistoricalRun | null;
  const [tab, setTab] = useState<"phases" | "log">("phases");
  const [filter, setFilter] = useState<number | null>(null);
  if (!historical) return null;
  const { entry } = historical;
  const fields = historicalRunFields(entry, historical.snapshot, historical.log);
  const view = runView(fields);
  const phases = historical.phaseFilter ? view.phases.map((p) => p.num) : [];
  return (
    <div className="build-historical" data-testid="historical-run">
      <div className="build-historical-bar" role="status">
        <span className="text-12">{translate("run.historical", { run: entry.runId || "—" })}</span>
        <Button variant="ghost" onClick={closeHistoricalRun}>
          {translate("run.historical.back")}
        </Button>
      </div>
      <section className="build-card build-live-header">
        <div className="build-live-title">
          <h2 className="text-14 font-semibold text-strong" title={entry.input}>
            {runName(entry.input) || "—"}
          </h2>
          <RunStatusBadge status={runBadgeStatus(view.status)} />
          <span className="text-11 text-3">{translate("run.historical.tag")}</span>
        </div>
        <dl className="build-live-metrics">
          <div>
            <dt className="text-11 text-3">{translate("run.metric.duration")}</dt>
            <dd>{entry.endedAt !== null ? formatDuration(entry.endedAt - entry.startedAt) : "—"}</dd>
          </div>
          <div>
            <dt className="text-11 text-3">{translate("run.metric.tokens")}</dt>
            <dd>{formatTokens(runTokens(entry))}</dd>
          </div>
          <div>
            <dt className="text-11 text-3">{translate("run.metric.cost")}</dt>
            <dd>{formatCost(entry.costUsd ?? null)}</dd>
          </div>
        </dl>
        <RunDetailsRow details={runDetails(fields, view)} />
      </section>
      <PhaseBar phases={view.phases} total={view.total} done={view.done} />
      <div role="tablist" aria-label={translate("run.tabs")} className="build-tabs">
        {(["phases", "log"] as const).map((name) => (
          <button key={name} type="button" role="tab" aria-selected={tab === name} onClick={() => setTab(name)}>
            {translate(`run.tab.${name}`)}
          </button>
        ))}
      </div>
      {tab === "phases" ? (
        <PhaseList
          view={view}
          log={historical.log}
          onOpenLog={(phase) => {
            setFilter(historical.phaseFilter ? phase : null);
            setTab("log");
          }}
        />
      ) : (
        <RunLogView log={historical.log} phases={phases} filter={filter} onFilter={setFilter} follow={false} />
      )}
    </div>
  );
}
