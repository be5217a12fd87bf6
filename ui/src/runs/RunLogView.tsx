// A run's log with a phase filter. Long logs are virtualised with measured rows (lines wrap);
// lines are only ever text.
import { useVirtualizer } from "@tanstack/react-virtual";
import { useEffect, useId, useMemo, useRef } from "react";
import { translate } from "../shell/translate";
import { logLineOf, logPhases, type LogLine } from "./run_log_lines";

// A line is parsed once per event: a growing log re-reads only its new events.
const parsedLines = new WeakMap<object, LogLine>();

function lineOf(event: unknown): LogLine {
  if (!event || typeof event !== "object") return logLineOf(event);
  let line = parsedLines.get(event);
  if (!line) {
    line = logLineOf(event);
    parsedLines.set(event, line);
  }
  return line;
}

export interface RunLogViewProps {
  log: readonly unknown[];
  phases: readonly number[];
  filter: number | null;
  onFilter(phase: number | null): void;
  /** Keep the newest line in view as lines arrive. */
  follow?: boolean;
}

export function RunLogView({ log, phases, filter, onFilter, follow = true }: RunLogViewProps) {
  const selectId = useId();
  const lines = useMemo(() => log.map(lineOf), [log]);
  const shown = useMemo(() => (filter === null ? lines : lines.filter((line) => line.phase === filter)), [lines, filter]);
  const options = useMemo(() => logPhases(lines, phases), [lines, phases]);
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: shown.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => 18,
    overscan: 20,
  });
  useEffect(() => {
    if (follow && shown.length > 0) virtualizer.scrollToIndex(shown.length - 1, { align: "end" });
  }, [follow, shown.length, virtualizer]);

  return (
    <div className="run-log" data-testid="run-log-view">
      {options.length > 0 && <div className="run-log-toolbar">
        <label htmlFor={selectId} className="text-12 text-2">
          {translate("run.log.filter")}
        </label>
        <select id={selectId} value={filter ?? ""} onChange={(event) => onFilter(event.target.value === "" ? null : Number(event.target.value))}>
          <option value="">{translate("run.log.all")}</option>
          {options.map((phase) => (
            <option key={phase} value={phase}>
              {translate("run.log.phase", { n: phase })}
            </option>
          ))}
        </select>
      </div>}
      {shown.length === 0 ? (
        <p className="text-12 text-3 run-log-empty">{translate("run.log.empty")}</p>
      ) : (
        <div ref={scroller} className="run-log-lines font-mono text-12" role="log" aria-label={translate("run.log.lines")}>
          <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
            {virtualizer.getVirtualItems().map((item) => (
              <div
                key={item.key}
                data-index={item.index}
                ref={virtualizer.measureElement}
                className="run-log-line"
                style={{ position: "absolute", top: 0, left: 0, right: 0, transform: `translateY(${item.start}px)` }}
              >
                {shown[item.index].text}
              </div>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
