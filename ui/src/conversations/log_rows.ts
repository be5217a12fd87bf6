// The session log's rows: shown events, with runs of tool uses and automatic permissions folded
// into activity groups of counted lines (files read, files edited, commands, tests, tools).
import { translate } from "../base/translate";
import { matchesTestSegment } from "./permission_risk";
import { splitShellSegments } from "./shell_segments";
import type { MessageEntry } from "./session_state";

export type ActivityKind = "read" | "edit" | "tests" | "commands" | "tools";

export interface ActivityLine {
  kind: ActivityKind;
  uses: number;
  autos: number;
  events: unknown[];
}

export type LogRow =
  | { kind: "event"; key: string; event: LogEvent }
  | { kind: "activity"; key: string; lines: ActivityLine[] };

export interface LogEvent {
  type: string;
  [field: string]: unknown;
}

const GROUPED = new Set(["tool.use", "permission.auto"]);
const GROUP_ENDS = new Set([
  "session.started",
  "message.text",
  "ask.user",
  "permission.request",
  "user.message",
  "session.autoEnd",
  "session.blocked",
  "session.result",
]);
const SHOWN = new Set([...GROUP_ENDS]);
const LINE_ORDER: readonly ActivityKind[] = ["read", "edit", "tests", "commands", "tools"];
const READ = new Set(["Read", "Glob", "Grep"]);
const EDIT = new Set(["Write", "Edit", "MultiEdit", "NotebookEdit"]);

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** Whether a shell command runs the project's tests: one of its segments is, or extends, a test segment. */
export function runsTests(command: string, testCommand: string | null): boolean {
  if (!testCommand || testCommand.trim() === "") return false;
  const tests = splitShellSegments(testCommand);
  return splitShellSegments(command).some((segment) => matchesTestSegment(segment, tests));
}

/** The line a tool use or an automatic permission falls in. */
export function activityKind(event: LogEvent, testCommand: string | null): ActivityKind {
  const tool = event.type === "tool.use" ? text(event.name) : text(event.tool);
  if (READ.has(tool)) return "read";
  if (EDIT.has(tool)) return "edit";
  if (tool === "Bash") {
    const command = event.type === "tool.use" ? text(event.input_summary) : text(event.input ?? event.input_summary);
    return runsTests(command, testCommand) ? "tests" : "commands";
  }
  return "tools";
}

/** The text of an activity line: its tool uses counted, or its automatic permissions when it has none. */
export function activityLineText(line: ActivityLine): string {
  const count = line.uses > 0 ? line.uses : line.autos;
  if (line.kind === "tests") return translate("conv.activity.tests");
  return translate(`conv.activity.${line.kind}.${count === 1 ? "one" : "other"}`, { n: count });
}

function hidden(event: LogEvent, messages: Record<string, MessageEntry>): boolean {
  if (event.type !== "user.message") return false;
  const state = messages[text(event.messageId)]?.state;
  return state === "removed" || state === "returned";
}

const keys = new WeakMap<object, string>();
let nextKey = 0;

/** A key that stays with the event object, also when older events drop off the log's start. */
export function eventKey(event: object): string {
  let key = keys.get(event);
  if (key === undefined) {
    nextKey += 1;
    key = `k${nextKey}`;
    keys.set(event, key);
  }
  return key;
}

/**
 * The rows of the events. A row's key stays the same while events are appended or drop off the
 * start, so a renderer may keep what it drew for it; a group is keyed by its first event.
 */
export function logRows(events: readonly unknown[], messages: Record<string, MessageEntry>, testCommand: string | null): LogRow[] {
  const rows: LogRow[] = [];
  let group: Extract<LogRow, { kind: "activity" }> | null = null;
  events.forEach((raw) => {
    const event = raw as LogEvent;
    if (!event || typeof event.type !== "string") return;
    if (GROUPED.has(event.type)) {
      if (!group) {
        group = { kind: "activity", key: `g${eventKey(event)}`, lines: [] };
        rows.push(group);
      }
      addToGroup(group, event, testCommand);
      return;
    }
    if (GROUP_ENDS.has(event.type)) group = null;
    if (SHOWN.has(event.type) && !hidden(event, messages)) rows.push({ kind: "event", key: eventKey(event), event });
  });
  return rows;
}

function addToGroup(group: Extract<LogRow, { kind: "activity" }>, event: LogEvent, testCommand: string | null): void {
  const kind = activityKind(event, testCommand);
  let line = group.lines.find((candidate) => candidate.kind === kind);
  if (!line) {
    line = { kind, uses: 0, autos: 0, events: [] };
    group.lines.push(line);
    group.lines.sort((a, b) => LINE_ORDER.indexOf(a.kind) - LINE_ORDER.indexOf(b.kind));
  }
  if (event.type === "tool.use") line.uses += 1;
  else line.autos += 1;
  line.events.push(event);
}
