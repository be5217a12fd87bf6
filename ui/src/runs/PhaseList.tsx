// A run's phases with their gates, status, retry explanation and, when expanded, tasks and last
// log lines. Follows the current phase until the user scrolls the list.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { LongText } from "../base/controls/LongText";
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { rememberFailedGates, retryText } from "./failed_gates";
import { GateChips } from "./GateChips";
import { phaseStatusText } from "./PhaseBar";
import { LONG_LOG_LINE, LONG_LOG_LINE_HEAD, logLineOf, type LogLine } from "./run_log_lines";
import type { PhaseView, RunView } from "./run_view";
import { RunStatusBadge, type BadgeStatus } from "./RunStatusBadge";

const AUTO_SCROLL_GRACE_MS = 250;
const PHASE_LOG_LINES = 8;

const BADGE: Record<string, BadgeStatus> = { done: "concluida", running: "em-andamento", failed: "falhou", pending: "pendente", skipped: "pulada" };

interface PhaseRowProps {
  phase: PhaseView;
  view: RunView;
  current: boolean;
  expanded: boolean;
  failed: ReadonlySet<number> | undefined;
  lines: LogLine[];
  onToggle(): void;
  onOpenLog?(phase: number): void;
}

function PhaseRow({ phase, view, current, expanded, failed, lines, onToggle, onOpenLog }: PhaseRowProps) {
  const technical = useUiState((state) => state.ui.technicalDetails);
  const tasks = view.tasks.filter((task) => task.phase === phase.num);
  const retry = retryText(phase, failed);
  const meta: string[] = [];
  if (phase.attempt > 1) meta.push(translate("run.phase.attempt", { n: phase.attempt }));
  if (technical && phase.model) meta.push(phase.model);
  if (tasks.length > 0) meta.push(translate("run.phase.tasksProgress", { done: tasks.filter((t) => t.status === "done").length, total: tasks.length }));
  const phaseLines = lines.filter((line) => line.phase === phase.num).slice(-PHASE_LOG_LINES);
  return (
    <li className={current ? "phase-row phase-row-current" : "phase-row"} data-phase={phase.num} data-status={phase.status} data-current={current || undefined}>
      <div className="phase-row-head">
        <button type="button" className="phase-row-toggle" aria-expanded={expanded} aria-label={translate("run.phase.expand", { n: phase.num })} onClick={onToggle}>
          <span className="phase-row-num" aria-hidden="true">
            {phase.status === "done" ? "✓" : phase.num}
          </span>
        </button>
        <span className="phase-row-title">
          <span className="text-13 text-strong">{phase.title || translate("run.log.phase", { n: phase.num })}</span>
          {meta.length > 0 && <span className="text-11 text-3">{meta.join(" · ")}</span>}
          {retry && (
            <span className="text-12 phase-row-retry" data-testid="phase-retry">
              {retry}
            </span>
          )}
        </span>
        <GateChips gates={phase.gates} />
        {BADGE[phase.status] ? <RunStatusBadge status={BADGE[phase.status]} /> : <span className="text-12">{phaseStatusText(phase.status)}</span>}
      </div>
      {expanded && (
        <div className="phase-row-body">
          {tasks.length === 0 ? (
            <p className="text-12 text-3">{translate("run.live.noTasks")}</p>
          ) : (
            <ul className="phase-tasks">
              {tasks.map((task) => (
                <li key={task.index} className="text-12">
                  <input type="checkbox" readOnly checked={task.status === "done"} aria-label={translate("run.task.label", { phase: task.phase, index: task.index })} />{" "}
                  {translate("run.task.label", { phase: task.phase, index: task.index })} {task.title}
                  {technical && task.model ? ` · ${task.model}` : ""} · {translate(`run.task.status.${task.status}`) || task.status}
                </li>
              ))}
            </ul>
          )}
          {(current || phase.status !== "pending") && (
            <div className="phase-log">
              <div className="phase-log-head text-12 text-2">
                {translate(current ? "run.phase.log.live" : "run.phase.log")}
                {onOpenLog && (
                  <button type="button" className="link-button text-12" onClick={() => onOpenLog(phase.num)}>
                    {translate("run.phase.log.open")}
                  </button>
                )}
              </div>
              {phaseLines.length === 0 ? (
                <p className="text-12 text-3">{translate("run.phase.log.empty")}</p>
              ) : (
                <ol className="phase-log-lines font-mono text-11">
                  {phaseLines.map((line, i) => (
                    <li key={i}>
                      <span className="text-3">{line.time}</span>{" "}
                      <LongText text={line.text} limit={LONG_LOG_LINE} head={LONG_LOG_LINE_HEAD} title={translate("run.log.longLine")} />
                    </li>
                  ))}
                </ol>
              )}
            </div>
          )}
        </div>
      )}
    </li>
  );
}

export function PhaseList({ view, log, onOpenLog }: { view: RunView; log: readonly unknown[]; onOpenLog?(phase: number): void }) {
  const [expandedByUser, setExpandedByUser] = useState<Record<number, boolean>>({});
  const [follow, setFollow] = useState(true);
  const list = useRef<HTMLOListElement>(null);
  const autoScrollAt = useRef(0);
  const failed = view.runId ? rememberFailedGates(view.runId, view.phases) : undefined;
  const lines = useMemo(() => log.map(logLineOf), [log]);
  const isExpanded = (phase: PhaseView) => expandedByUser[phase.num] ?? phase.num === view.currentPhase;
  const allExpanded = view.phases.length > 0 && view.phases.every(isExpanded);

  useLayoutEffect(() => {
    if (!follow || view.currentPhase === null) return;
    const row = list.current?.querySelector<HTMLElement>(`[data-phase="${view.currentPhase}"]`);
    if (!row || typeof row.scrollIntoView !== "function") return;
    autoScrollAt.current = performance.now();
    row.scrollIntoView({ block: "nearest" });
  }, [follow, view.currentPhase, view.phases]);

  useEffect(() => {
    const element = list.current;
    if (!element) return;
    const onScroll = () => {
      if (performance.now() - autoScrollAt.current > AUTO_SCROLL_GRACE_MS) setFollow(false);
    };
    element.addEventListener("scroll", onScroll);
    return () => element.removeEventListener("scroll", onScroll);
  }, []);

  const setAll = (expanded: boolean) => setExpandedByUser(Object.fromEntries(view.phases.map((phase) => [phase.num, expanded])));

  return (
    <section className="phase-list" aria-label={translate("run.phases")} data-testid="phase-list">
      <header className="phase-list-head">
        <h3 className="text-13 font-semibold">{translate("run.phases")}</h3>
        <span className="center-header-spacer" />
        <Button variant="ghost" onClick={() => setAll(!allExpanded)} reason={view.phases.length === 0 ? translate("run.log.empty") : null}>
          {translate(allExpanded ? "run.phases.collapseAll" : "run.phases.expandAll")}
        </Button>
        <Button variant="ghost" aria-pressed={follow} onClick={() => setFollow(true)}>
          {translate(follow ? "run.follow.on" : "run.follow")}
        </Button>
      </header>
      <ol ref={list} className="phase-list-rows">
        {view.phases.map((phase) => (
          <PhaseRow
            key={phase.num}
            phase={phase}
            view={view}
            current={phase.num === view.currentPhase}
            expanded={isExpanded(phase)}
            failed={failed?.get(phase.num)}
            lines={lines}
            onToggle={() => setExpandedByUser((current) => ({ ...current, [phase.num]: !isExpanded(phase) }))}
            onOpenLog={onOpenLog}
          />
        ))}
      </ol>
    </section>
  );
}
