// The message "Pedir ajuda à IA" prepares for a failed run: which run and phase, then the end of
// the failed phase's log (else of the whole log). The log is read from its end, and a line of
// thousands of characters goes in as its start with its length: the message lands in a text
// field, and megabytes there hold the page.
import { formatCount } from "../base/format";
import { textHead } from "../base/long_text";
import { translate } from "../base/translate";
import { LONG_LOG_LINE, LONG_LOG_LINE_HEAD, logLineOf, type LogLine } from "./run_log_lines";

const HELP_LINES = 20;
const COLOUR = /\u001b\[[0-9;?]*[ -/]*[@-~]/g;

interface HelpInput {
  name: string;
  phase: number | null;
  phaseTitle: string;
  log: readonly unknown[];
}

/** A line without colours or trailing blanks, a long one as its start with its length; null when blank (a long one judged by its start). */
function helpLine(text: string): string | null {
  const long = text.length > LONG_LOG_LINE;
  const line = (long ? textHead(text, LONG_LOG_LINE_HEAD) : text).replace(COLOUR, "").trimEnd();
  if (line.trim() === "") return null;
  return long ? `${line}… ${translate("build.summary.help.longLine", { total: formatCount(text.length) })}` : line;
}

/** The last non-blank lines of the log that pass the test, oldest first, read from the log's end. */
function lastLines(log: readonly unknown[], test: (line: LogLine) => boolean): string[] {
  const kept: string[] = [];
  for (let index = log.length - 1; index >= 0 && kept.length < HELP_LINES; index -= 1) {
    const line = logLineOf(log[index]);
    if (!test(line)) continue;
    const shown = helpLine(line.text);
    if (shown !== null) kept.push(shown);
  }
  return kept.reverse();
}

export function helpMessage({ name, phase, phaseTitle, log }: HelpInput): string {
  const phaseText =
    phase === null
      ? translate("build.summary.help.phase.unknown")
      : phaseTitle.trim() !== ""
        ? translate("build.summary.help.phase.titled", { phase, title: phaseTitle })
        : translate("build.summary.help.phase", { phase });
  const ofPhase = phase === null ? [] : lastLines(log, (line) => line.phase === phase);
  const chosen = ofPhase.length > 0 ? ofPhase : lastLines(log, () => true);
  return [
    translate("build.summary.help.intro", { name: name || "—", phase: phaseText }),
    "",
    translate("build.summary.help.error"),
    ...(chosen.length > 0 ? chosen : [translate("build.summary.help.noLog")]),
  ].join("\n");
}
