// A run's log with a phase filter; lines are only ever text. Long logs are virtualised by blocks
// of lines, each block measured as a whole (lines wrap): a log that grows by thousands of lines
// per frame adds a few blocks to lay out, not thousands of rows to position. A line of thousands
// of characters shows its start, its length and the way to see or copy all of it, so what a
// block lays out stays small whatever a line holds.
import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useEffect, useId, useMemo, useRef } from "react";
import { LongText, LongTextViewers } from "../base/controls/LongText";
import { translate } from "../base/translate";
import { parsedLog, type ParsedLog } from "./log_line_cache";
import { LONG_LOG_LINE, LONG_LOG_LINE_HEAD, logLineOf, logPhases, type LogLine } from "./run_log_lines";

/** Lines per virtualised block: a few blocks fill the view, so few rows are in the page. */
const BLOCK_LINES = 16;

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
  const parsed = useRef<ParsedLog | null>(null);
  const lines = useMemo(() => {
    parsed.current = parsedLog(parsed.current, log, logLineOf);
    return parsed.current.lines;
  }, [log]);
  const shown = useMemo(() => (filter === null ? lines : lines.filter((line) => line.phase === filter)), [lines, filter]);
  const options = useMemo(() => logPhases(lines, phases), [lines, phases]);
  const scroller = useRef<HTMLDivElement>(null);
  const blocks = Math.ceil(shown.length / BLOCK_LINES);
  const virtualizer = useVirtualizer({
    count: blocks,
    getScrollElement: () => scroller.current,
    estimateSize: () => 18 * BLOCK_LINES,
    overscan: 1,
  });
  useEffect(() => {
    if (follow && shown.length > 0) virtualizer.scrollToIndex(blocks - 1, { align: "end" });
  }, [follow, shown.length, blocks, virtualizer]);

  return (
    <LongTextViewers>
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
                  style={{ position: "absolute", top: 0, left: 0, right: 0, transform: `translateY(${item.start}px)` }}
                >
                  <LineBlock lines={shown} from={item.index * BLOCK_LINES} />
                </div>
              ))}
            </div>
          </div>
        )}
      </div>
    </LongTextViewers>
  );
}

interface BlockProps {
  lines: readonly LogLine[];
  from: number;
}

/** Whether a block shows the same lines: a grown log leaves its full blocks as they were. */
function sameBlock(previous: BlockProps, next: BlockProps): boolean {
  if (previous.from !== next.from) return false;
  for (let index = next.from; index < next.from + BLOCK_LINES; index += 1) {
    if (previous.lines[index] !== next.lines[index]) return false;
  }
  return true;
}

const LineBlock = memo(function LineBlock({ lines, from }: BlockProps) {
  return lines.slice(from, from + BLOCK_LINES).map((line, offset) => (
    <div key={from + offset} className="run-log-line">
      <LongText text={line.text} limit={LONG_LOG_LINE} head={LONG_LOG_LINE_HEAD} title={translate("run.log.longLine")} />
    </div>
  ));
}, sameBlock);
