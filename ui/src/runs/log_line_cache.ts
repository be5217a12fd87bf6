// A log's parsed lines kept across renders: a log that grew at its end (and may have dropped
// items at its start, as a ring does) parses only its new items and copies the rest.
import type { LogLine } from "./run_log_lines";

export interface ParsedLog {
  log: readonly unknown[];
  lines: readonly LogLine[];
}

/** The lines of `log`, reusing those of `previous` for the items both logs share in order. */
export function parsedLog(previous: ParsedLog | null, log: readonly unknown[], parse: (item: unknown) => LogLine): ParsedLog {
  if (previous && log.length > 0 && previous.log.length > 0) {
    const dropped = previous.log.indexOf(log[0]);
    const kept = previous.log.length - dropped;
    if (dropped >= 0 && kept <= log.length && log[kept - 1] === previous.log[previous.log.length - 1]) {
      const lines = previous.lines.slice(dropped);
      for (let index = kept; index < log.length; index += 1) lines.push(parse(log[index]));
      return { log, lines };
    }
  }
  return { log, lines: log.map(parse) };
}
