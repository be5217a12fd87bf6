// Writes the history rows of runs and sessions from the core's events as this window receives
// them. Writes for one session row run one after another; failures never reach the dispatcher.
import { findSessionTab } from "./session_routing";
import { mainProjectOf, worktreePathOf } from "../runs";
import { invokeCommand } from "../base/adapter";
import { requestRunSnapshot } from "../base/core/core_client";
import { isCoreEvent, textField, type CoreEvent } from "../base/core/core_event";
import { uiStore } from "../base/store";
import { costValue, snapshotPhases, tokenCount, unixSeconds } from "./history_fields";
import { sessionTitle } from "./session_title";

type Row = Record<string, unknown>;

interface PendingSession {
  started: CoreEvent;
  rowId: Promise<number | null>;
  record: Row;
  titleSent: string | null;
  chain: Promise<unknown>;
}

const pendingSessions = new Map<string, PendingSession>();
const pendingRuns = new Map<string, Promise<number | null>>();

function bumpHistoryVersion(): void {
  uiStore.setSlice("history", (history) => ({ version: history.version + 1 }));
}

/** Calls a history command; a success moves the history version on, a failure answers null. */
async function write(command: string, args: Row): Promise<unknown> {
  try {
    const answer = await invokeCommand(command, args);
    bumpHistoryVersion();
    return answer;
  } catch {
    return null;
  }
}

function rowIdOf(answer: unknown): number | null {
  if (typeof answer === "number") return answer;
  const id = (answer as { id?: unknown } | null)?.id;
  return typeof id === "number" ? id : null;
}

function nowSeconds(): number {
  return Math.floor(Date.now() / 1000);
}

function putIf(row: Row, key: string, value: unknown): void {
  if (value !== undefined && value !== null) row[key] = value;
}

function sessionStarted(event: CoreEvent, appSessionId: string): void {
  const project = textField(event, "project") ?? "";
  const record: Row = { projectPath: mainProjectOf(project) };
  putIf(record, "command", event.command);
  putIf(record, "sessionId", event.session_id);
  putIf(record, "model", event.model);
  record.startedAt = unixSeconds(event.startedAt) ?? nowSeconds();
  record.costUsd = 0;
  record.tokens = {};
  putIf(record, "engine", event.engine);
  putIf(record, "worktreePath", worktreePathOf(project));
  putIf(record, "conversationId", findSessionTab(appSessionId)?.tab.conversationId);
  const earlier = pendingSessions.get(appSessionId);
  if (earlier && earlier.started.session_id === event.session_id) return;
  const title = sessionTitle(appSessionId);
  if (title !== null) record.title = title;
  const rowId = write("history_record_session", { record }).then(rowIdOf);
  pendingSessions.set(appSessionId, { started: event, rowId, record, titleSent: title, chain: rowId });
}

function sessionResult(event: CoreEvent, appSessionId: string): void {
  const pending = pendingSessions.get(appSessionId);
  if (!pending) return;
  pendingSessions.delete(appSessionId);
  const title = sessionTitle(appSessionId) ?? pending.titleSent;
  const project = textField(event, "project") ?? textField(pending.started, "project") ?? "";
  const record: Row = {
    projectPath: mainProjectOf(project),
    command: pending.started.command ?? null,
    engine: pending.started.engine ?? null,
    sessionId: event.session_id ?? pending.started.session_id ?? null,
    model: event.model ?? pending.started.model ?? null,
    startedAt: unixSeconds(event.startedAt) ?? pending.record.startedAt,
    endedAt: unixSeconds(event.endedAt) ?? nowSeconds(),
    costUsd: typeof event.cost_usd === "number" ? event.cost_usd : 0,
    tokens: event.usage && typeof event.usage === "object" ? event.usage : {},
  };
  putIf(record, "worktreePath", worktreePathOf(project));
  if (title !== null) record.title = title;
  pending.chain = pending.chain.then(async () => {
    const id = await pending.rowId;
    await write("history_record_session", { record: id === null ? record : { ...record, id } });
  });
}

/** Records a pending session's title again when it changed (also after the user sends a message). */
export function refreshSessionTitle(appSessionId: string): void {
  const pending = pendingSessions.get(appSessionId);
  if (!pending) return;
  const title = sessionTitle(appSessionId);
  if (title === null || title === pending.titleSent) return;
  pending.titleSent = title;
  pending.chain = pending.chain.then(async () => {
    const id = await pending.rowId;
    if (id !== null) await write("history_record_session", { record: { ...pending.record, id, title } });
  });
}

function runStarted(event: CoreEvent): void {
  const project = textField(event, "project");
  if (project === null) return;
  const options = event.options && typeof event.options === "object" ? (event.options as Row) : {};
  const record: Row = { projectPath: mainProjectOf(project) };
  putIf(record, "runId", event.run);
  putIf(record, "input", options.doc);
  putIf(record, "engine", options.engine);
  record.options = options;
  putIf(record, "startedAt", unixSeconds(event.startedAt));
  pendingRuns.set(project, write("history_record_run", { record }).then(rowIdOf));
}

async function updateRun(rowId: Promise<number | null>, update: Row): Promise<void> {
  const id = await rowId;
  if (id === null) return;
  try {
    await invokeCommand("history_update_run", { id, update });
    bumpHistoryVersion();
  } catch {
    // The phases may be what the store refused: the run's end is written without them.
    if (!("phases" in update)) return;
    const { phases: _refused, ...withoutPhases } = update;
    await write("history_update_run", { id, update: withoutPhases });
  }
}

function runFinished(event: CoreEvent): void {
  const project = textField(event, "project");
  if (project === null) return;
  const rowId = pendingRuns.get(project);
  if (!rowId) return;
  pendingRuns.delete(project);
  const meta = (event.meta && typeof event.meta === "object" ? event.meta : {}) as Row;
  const update: Row = {
    status: event.status ?? null,
    endedAt: unixSeconds(event.endedAt),
    tokensIn: tokenCount(meta.tokens_in),
    tokensOut: tokenCount(meta.tokens_out),
    tokensCacheRead: tokenCount(meta.tokens_cache_read),
    tokensCacheCreate: tokenCount(meta.tokens_cache_create),
    costUsd: costValue(meta.cost_usd),
  };
  const runId = textField(event, "run") ?? "";
  requestRunSnapshot(project, runId)
    .then(snapshotPhases, () => [])
    .then((phases) => updateRun(rowId, { ...update, phases }))
    .catch(() => undefined);
}

/** Writes the history rows that the event starts, ends or retitles. */
export function recordHistoryFromEvent(event: unknown): void {
  if (!isCoreEvent(event)) return;
  const appSessionId = textField(event, "sessionId");
  switch (event.type) {
    case "session.started":
      if (appSessionId !== null) sessionStarted(event, appSessionId);
      return;
    case "session.result":
      if (appSessionId !== null) sessionResult(event, appSessionId);
      return;
    case "run.started":
      runStarted(event);
      return;
    case "run.finished":
      runFinished(event);
      return;
  }
  if (appSessionId !== null) refreshSessionTitle(appSessionId);
}

/** The core ended: every run still open here is recorded as failed, without phases. */
export function recordRunsLostWithCore(): void {
  const endedAt = nowSeconds();
  for (const [project, rowId] of pendingRuns) {
    pendingRuns.delete(project);
    updateRun(rowId, { status: "failed", endedAt }).catch(() => undefined);
  }
}
