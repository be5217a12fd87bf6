// The message "Pedir ajuda à IA" prepares for a failed run: which run and phase, then the end of
// the failed phase's log (else of the whole log).
import { translate } from "../base/translate";
import { logLineOf } from "./run_log_lines";

const HELP_LINES = 20;
const COLOUR = /\u001b\[[0-9;?]*[ -/]*[@-~]/g;

interface HelpInput {
  name: string;
  phase: number | null;
  phaseTitle: string;
  log: readonly unknown[];
}

function lastLines(lines: string[]): string[] {
  const kept = lines.map((line) => line.replace(COLOUR, "").trimEnd()).filter((line) => line.trim() !== "");
  return kept.slice(Math.max(0, kept.length - HELP_LINES));
}

export function helpMessage({ name, phase, phaseTitle, log }: HelpInput): string {
  const phaseText =
    phase === null
      ? translate("build.summary.help.phase.unknown")
      : phaseTitle.trim() !== ""
        ? translate("build.summary.help.phase.titled", { phase, title: phaseTitle })
        : translate("build.summary.help.phase", { phase });
  const lines = log.map(logLineOf);
  const ofPhase = phase === null ? [] : lastLines(lines.filter((line) => line.phase === phase).map((line) => line.text));
  const chosen = ofPhase.length > 0 ? ofPhase : lastLines(lines.map((line) => line.text));
  return [
    translate("build.summary.help.intro", { name: name || "—", phase: phaseText }),
    "",
    translate("build.summary.help.error"),
    ...(chosen.length > 0 ? chosen : [translate("build.summary.help.noLog")]),
  ].join("\n");
}
