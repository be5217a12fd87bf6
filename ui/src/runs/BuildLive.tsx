// The run while it is starting or active: header with time, cost and the stop button, phase bar,
// activity feed and the phase list (or the technical log).
import { useEffect, useState } from "react";
import { formatCost, formatElapsed } from "../base/format";
import { useRunSamples } from "../history";
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { CancelRunDialog } from "./CancelRunDialog";
import { forecastMinutes } from "./estimate";
import { minutesText } from "./estimate_texts";
import { PhaseBar } from "./PhaseBar";
import { PhaseList } from "./PhaseList";
import { runCancelBlockedReason } from "./run_actions";
import { RunLogView } from "./RunLogView";
import { runName, runStartSeconds, runView } from "./run_view";
import { RunStatusBadge } from "./RunStatusBadge";
import { useActivityFeed } from "./use_activity_feed";
import { useNow } from "./use_now";
import { WorktreeBanner } from "../worktrees";

export function runBadgeStatus(status: string | null) {
  if (status === "finished") return "concluida" as const;
  if (status === "failed") return "falhou" as const;
  if (status === "cancelado") return "cancelada" as const;
  return "em-andamento" as const;
}

export function BuildLive() {
  const run = useUiState((state) => state.run);
  const project = useUiState((state) => state.project.current?.path ?? null);
  const technical = useUiState((state) => state.ui.technicalDetails);
  const cancelReason = useUiState(runCancelBlockedReason);
  const samples = useRunSamples(project);
  const [asking, setAsking] = useState(false);
  const [logFilter, setLogFilter] = useState<number | null | undefined>(undefined);
  const view = runView(run);
  const feed = useActivityFeed(run.log);
  const now = useNow(true);
  const start = runStartSeconds(run);
  const remaining = Math.max(0, view.total - view.done);
  const forecast = samples ? forecastMinutes(samples, remaining) : null;
  const showingLog = logFilter !== undefined;

  useEffect(() => {
    if (!run.active && !run.starting) setAsking(false);
  }, [run.active, run.starting]);

  return (
    <div className="build-live" data-testid="build-live">
      <WorktreeBanner kind="run" />
      <section className="build-card build-live-header">
        <div className="build-live-title">
          <h2 className="text-14 font-semibold text-strong">{translate("build.live.title")}</h2>
          <span className="text-13 text-2">{runName(view.doc)}</span>
          <RunStatusBadge status={runBadgeStatus(view.status)} />
          {technical && view.runId && <span className="font-mono text-11 text-3">{view.runId}</span>}
        </div>
        <dl className="build-live-metrics">
          <div>
            <dt className="text-11 text-3">{translate("build.live.time")}</dt>
            <dd className="font-mono" data-testid="build-live-time">
              {start === null ? "—" : formatElapsed(Math.max(0, Math.floor(now / 1000) - start))}
            </dd>
          </div>
          <div>
            <dt className="text-11 text-3">{translate("build.live.cost")}</dt>
            <dd>{formatCost(view.cost)}</dd>
          </div>
          {forecast !== null && (
            <div>
              <dt className="text-11 text-3">{translate("build.live.forecast")}</dt>
              <dd>{translate("build.live.forecast.value", { value: minutesText({ low: forecast, high: forecast }) })}</dd>
            </div>
          )}
        </dl>
        <Button variant="danger-outline" reason={cancelReason} onClick={() => setAsking(true)} data-testid="build-live-stop">
          {translate("build.live.stop")}
        </Button>
        {run.cancelError && (
          <p role="alert" className="text-12 build-error">
            {translate("run.cancel.failed", { reason: run.cancelError })}
          </p>
        )}
      </section>
      <PhaseBar phases={view.phases} total={view.total} done={view.done} />
      {view.waiting && (
        <div role="status" className="build-card build-waiting">
          <strong>{translate("run.waiting.title")}</strong> {view.activity}
        </div>
      )}
      <p className="text-12 text-3">{translate("build.live.note")}</p>
      <section className="build-card build-activity" aria-label={translate("build.live.activity.title")}>
        <header className="phase-list-head">
          <h3 className="text-13 font-semibold">{translate("build.live.activity.title")}</h3>
          <span className="center-header-spacer" />
          <button type="button" className="link-button text-12" onClick={() => setLogFilter(showingLog ? undefined : null)}>
            {translate(showingLog ? "build.live.activity.back" : "build.live.activity.log")}
          </button>
        </header>
        {feed.length === 0 ? (
          <p className="text-12 text-3">{translate("build.live.activity.empty")}</p>
        ) : (
          <ol className="activity-feed text-12" data-testid="activity-feed">
            {feed.map((item, i) => (
              <li key={`${i}:${item}`} className={i === feed.length - 1 ? "activity-newest" : undefined}>
                {item}
              </li>
            ))}
          </ol>
        )}
      </section>
      {showingLog ? (
        <RunLogView log={run.log} phases={view.phases.map((p) => p.num)} filter={logFilter ?? null} onFilter={setLogFilter} />
      ) : (
        <PhaseList view={view} log={run.log} onOpenLog={(phase) => setLogFilter(phase)} />
      )}
      {asking && <CancelRunDialog onClose={() => setAsking(false)} />}
    </div>
  );
}
