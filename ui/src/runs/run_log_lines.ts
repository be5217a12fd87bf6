// A run's log events as lines: their text, phase and time.
import { formatTimeOfText } from "../base/format";

export interface LogLine {
  text: string;
  phase: number | null;
  time: string;
}

/** A log line longer than this shows only its start in the page (the rest on demand). */
export const LONG_LOG_LINE = 4000;
/** How much of a long log line's start shows. */
export const LONG_LOG_LINE_HEAD = 1000;

const PHASE_PREFIX = /^\s*(?:\[\d{2}:\d{2}:\d{2}\]\s*)?\[fase (\d+)\]/i;
/** How much of a line the phase prefix is looked for in: a line may hold megabytes. */
const PREFIX_UNITS = 200;

/** The line of a `run.log` event (or a plain text); the phase is the event's, else a "[fase N]" prefix. */
export function logLineOf(event: unknown): LogLine {
  const e = (typeof event === "string" ? { line: event } : (event ?? {})) as { line?: unknown; phase?: unknown; ts?: unknown };
  const text = typeof e.line === "string" ? e.line : "";
  let phase = typeof e.phase === "number" ? e.phase : null;
  if (phase === null) {
    const prefix = PHASE_PREFIX.exec(text.length > PREFIX_UNITS ? text.slice(0, PREFIX_UNITS) : text);
    if (prefix) phase = Number(prefix[1]);
  }
  return { text, phase, time: formatTimeOfText(e.ts) };
}

/** The phases a log mentions, ascending, joined with the run's own phases. */
export function logPhases(lines: readonly LogLine[], runPhases: readonly number[]): number[] {
  const all = new Set(runPhases);
  for (const line of lines) if (line.phase !== null) all.add(line.phase);
  return [...all].sort((a, b) => a - b);
}
