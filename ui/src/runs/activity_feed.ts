// The activity feed: the log lines that say what the assistant is doing, as short sentences.
import { translate } from "../base/translate";

// Colour and other terminal control sequences, and carriage returns.
const CONTROL = /\u001b\[[0-9;?]*[ -/]*[@-~]|\u001b[@-_]|\r/g;

/** The text without terminal control sequences and carriage returns. */
export function stripTerminal(text: string): string {
  return text.replace(CONTROL, "");
}

/** The line without terminal sequences, a leading [hh:mm:ss] stamp or a leading [fase N]. */
export function cleanLogLine(line: string): string {
  return stripTerminal(line)
    .replace(/^\s*\[\d{2}:\d{2}:\d{2}\]\s*/, "")
    .replace(/^\s*\[fase \d+\]\s*/i, "")
    .trim();
}

const TOOL = /^(Read|Write|Edit|MultiEdit|NotebookEdit):?\s+(\S+)$/;
const PHASE_START = /^\[\d+\/\d+\] Phase (\d+): (.+)$/;
const TASK = /^task (\d+) (em execucao|concluida)\b/;
const COMMIT = /^Commit criado: \S+: \(phase-(\d+)\)/;

function lastSegment(path: string): string {
  const bare = path.replace(/["'`]/g, "");
  const parts = bare.split(/[\\/]/);
  return parts[parts.length - 1] ?? bare;
}

/** How much of a line the feed reads: what it recognises is short, and a line may hold megabytes. */
const FEED_LINE_UNITS = 2000;

/** The feed item of one log line, read from its start; null for a line that says nothing the feed shows. */
export function feedItemOf(raw: string): string | null {
  const line = cleanLogLine(raw.length > FEED_LINE_UNITS ? raw.slice(0, FEED_LINE_UNITS) : raw);
  const tool = TOOL.exec(line);
  if (tool) {
    if (!/[./\\]/.test(tool[2])) return null;
    const file = lastSegment(tool[2]);
    const key = tool[1] === "Read" ? "build.live.activity.read" : tool[1] === "Write" ? "build.live.activity.created" : "build.live.activity.edited";
    return translate(key, { file });
  }
  if (/^lendo o projeto \((Read|Glob|Grep)\)/.test(line)) return translate("build.live.activity.readProject");
  const phase = PHASE_START.exec(line);
  if (phase) return translate("build.live.activity.phase", { n: phase[1], title: phase[2] });
  const task = TASK.exec(line);
  if (task) return translate(task[2] === "concluida" ? "build.live.activity.taskDone" : "build.live.activity.taskStart", { n: task[1] });
  if (line.startsWith("Gate 2 — rodando a suite")) return translate("build.live.activity.testsRun");
  if (line.startsWith("Gate 2 — suite verde")) return translate("build.live.activity.testsPass");
  if (line.startsWith("Gate 2 vermelho")) return translate("build.live.activity.testsFail");
  const commit = COMMIT.exec(line);
  if (commit) return translate("build.live.activity.saved", { n: commit[1] });
  return null;
}

/** Appends the items of new lines to a feed, skipping a repeat of the item before, keeping the last `limit`. */
export function extendFeed(feed: readonly string[], lines: readonly string[], limit = 6): string[] {
  const next = [...feed];
  for (const line of lines) {
    const item = feedItemOf(line);
    if (item !== null && item !== next[next.length - 1]) next.push(item);
  }
  return next.length > limit ? next.slice(next.length - limit) : next;
}
