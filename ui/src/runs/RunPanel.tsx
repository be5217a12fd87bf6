// A run's full view: the header card with its numbers and details, the phase bar with its legend,
// and the phases and the log in tabs. A live run (the project's own) also shows its status pill,
// the waiting banner and, unless read-only, the actions that resume or stop it.
import { useEffect, useState } from "react";
import { formatCost, formatTokens } from "../base/format";
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { runBadgeStatus } from "./BuildLive";
import { CancelRunDialog } from "./CancelRunDialog";
import { PhaseBar } from "./PhaseBar";
import { PhaseList } from "./PhaseList";
import { RunDetailsRow } from "./RunDetailsRow";
import { RunLogView } from "./RunLogView";
import { RunStatusBadge } from "./RunStatusBadge";
import { canResume, closeHistoricalRun, reopenRunForm, resumePhase, runCancelBlockedReason } from "./run_actions";
import { runDetails } from "./run_details";
import type { RunFields } from "./run_model";
import { runName, runView } from "./run_view";

export interface RunPanelProps {
  fields: RunFields;
  log: readonly unknown[];
  /** The run's duration as shown: the time so far while live and unfinished, else the total. */
  duration: string;
  tokens: number;
  cost: number | null;
  live: boolean;
  readOnly: boolean;
  /** Whether the log can be filtered by phase (its lines carry their phase). */
  phaseFilter: boolean;
}

const LEGEND = ["done", "running", "pending"] as const;

export function RunPanel({ fields, log, duration, tokens, cost, live, readOnly, phaseFilter }: RunPanelProps) {
  const [tab, setTab] = useState<"phases" | "log">("phases");
  const [filter, setFilter] = useState<number | null>(null);
  const view = runView(fields);
  const phases = phaseFilter ? view.phases.map((p) => p.num) : [];
  const doc = view.doc;
  return (
    <>
      <section className="build-card build-live-header" data-testid="run-panel">
        <div className="build-live-title">
          <h2 className="text-14 font-semibold text-strong" title={doc ?? undefined}>
            {runName(doc) || "—"}
          </h2>
          {live ? <RunStatusBadge status={runBadgeStatus(view.status)} /> : <span className="text-11 text-3">{translate("run.historical.tag")}</span>}
        </div>
        <dl className="build-live-metrics">
          <div>
            <dt className="text-11 text-3">{translate("run.metric.duration")}</dt>
            <dd className="font-mono" data-testid="run-panel-duration">
              {duration}
            </dd>
          </div>
          <div>
            <dt className="text-11 text-3">{translate("run.metric.tokens")}</dt>
            <dd>{formatTokens(tokens)}</dd>
          </div>
          <div>
            <dt className="text-11 text-3">{translate("run.metric.cost")}</dt>
            <dd>{formatCost(cost)}</dd>
          </div>
        </dl>
        {live && !readOnly && <RunPanelActions />}
        <RunDetailsRow details={runDetails(fields, view)} />
      </section>
      <PhaseBar phases={view.phases} total={view.total} done={view.done} />
      <ul className="phase-legend text-11 text-3" aria-label={translate("run.legend")}>
        {LEGEND.map((status) => (
          <li key={status}>
            <span className="phase-bar-segment" data-status={status} aria-hidden="true" />
            {translate(`run.legend.${status}`)}
          </li>
        ))}
      </ul>
      {live && view.waiting && (
        <div role="status" className="build-card build-waiting">
          <strong>{translate("run.waiting.title")}</strong> {view.activity}
        </div>
      )}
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
          log={log}
          onOpenLog={(phase) => {
            setFilter(phaseFilter ? phase : null);
            setTab("log");
          }}
        />
      ) : (
        <RunLogView log={log} phases={phases} filter={filter} onFilter={setFilter} follow={live} />
      )}
    </>
  );
}

function resume(phase: number): void {
  closeHistoricalRun();
  reopenRunForm(phase);
}

/** Resume from the pending phase when the run stopped short; stop it while it runs. */
function RunPanelActions() {
  const resumable = useUiState(canResume);
  const phase = useUiState(resumePhase);
  const cancelReason = useUiState(runCancelBlockedReason);
  const [asking, setAsking] = useState(false);
  const active = useUiState((state) => state.run.active || state.run.starting);
  useEffect(() => {
    if (!active) setAsking(false);
  }, [active]);
  return (
    <div className="build-actions">
      {resumable && (
        <Button variant="primary" title={translate("run.resume.hint", { n: phase })} onClick={() => resume(phase)}>
          {translate("run.resume", { n: phase })}
        </Button>
      )}
      <Button variant="danger-outline" reason={cancelReason} onClick={() => setAsking(true)}>
        {translate("run.cancel")}
      </Button>
      {asking && <CancelRunDialog onClose={() => setAsking(false)} />}
    </div>
  );
}
