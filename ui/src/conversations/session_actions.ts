// What the user does to conversations: start, continue, steer and stop core sessions. Every
// request goes through `coreRequest`; a refused request shows its error and loses no typed text.
import { conversationEngine, ENGINE_CLI_NAMES, engineBlocker, type EngineId, engineItems, loadDefaultModel, modelForNextSession, requestModels } from "../engines";
import { refreshSessionTitle } from "./history_recorder";
import { errorText, invokeCommand, logToBackend } from "../base/adapter";
import { coreRequest } from "../base/core/core_client";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { loadConversationHistory } from "./conversation_persistence";
import { rememberStart } from "./remembered_starts";
import { appendedEvents } from "./session_reducer";
import { applySessionUpdate, findSessionTab } from "./session_routing";
import { canContinueEnded, modelLockReason, sessionStartBlockedReason, tabBusy, tabSummaries } from "./session_selectors";
import { newAppSessionId, newMessageId } from "./session_ids";
import type { ConversationTab, SessionState } from "./session_state";
import { claimTab, closeTab, releaseTab, switchTab, TAB_LIMIT } from "./tabs";
import { startSessionInWorktree } from "../worktrees";

type Worktree = ConversationTab["worktree"];

interface WorktreeRecord {
  id?: unknown;
  path?: unknown;
  branch?: unknown;
  status?: unknown;
}

export function engineRecordPath(engine: EngineId): string {
  return engineItems().find((item) => item.name === ENGINE_CLI_NAMES[engine])?.path ?? "";
}

async function modelFor(engine: EngineId): Promise<string | null> {
  const entry = uiStore.getState().models[engine];
  if (entry.defaultState === "idle") await loadDefaultModel(engine).catch(() => undefined);
  if (entry.status === "loading" && entry.enginePath === null) requestModels(engine).catch(() => undefined);
  return modelForNextSession(engine);
}

/** The start of a chat that resumes the assistant's session `resumeSessionId`, with the next session's model. */
async function resumeStartRequest(
  appSessionId: string,
  project: string,
  engine: EngineId,
  resumeSessionId: string | null,
): Promise<Record<string, unknown> & { type: string }> {
  const request: Record<string, unknown> & { type: string } = {
    type: "session.start",
    sessionId: appSessionId,
    project,
    command: "chat",
    engine,
    enginePath: engineRecordPath(engine),
    pathEnv: uiStore.getState().engines.path ?? "",
    resumeSessionId,
  };
  const model = await modelFor(engine);
  if (model !== null) request.model = model;
  return request;
}

function bindAttachments(project: string, sessionId: string, attachmentsId: string | undefined): void {
  if (!attachmentsId) return;
  uiStore.setSlice("ui", (ui) => ({ attachmentsByProject: { ...ui.attachmentsByProject, [project]: attachmentsId } }));
  invokeCommand("attachments_bind", { attachmentsId, sessionId }).catch((error) =>
    logToBackend(translate("log.attachments.bindFailed", { message: errorText(error) })),
  );
}

export interface StartOptions {
  args?: string;
  aiContext?: { mode: string; ids: string[]; adopt: boolean };
  attachmentsId?: string;
}

/** Starts a conversation of the command in a tab; answers whether the request went out. */
export async function startSession(command: string, options: StartOptions = {}): Promise<boolean> {
  const state = uiStore.getState();
  if (sessionStartBlockedReason(state, command) !== null) return false;
  const open = state.project.current!.path;
  let project = open;
  let worktree: Worktree = null;
  if (state.ui.sessionInWorktree) {
    const created = await startSessionInWorktree(open, command);
    if (!created) return false;
    project = created.path;
    worktree = created.worktree;
  }
  const engine = conversationEngine(uiStore.getState());
  const sessionId = newAppSessionId();
  const previousTab = uiStore.getState().tabs.activeId;
  if (claimTab({ sessionId, project, command, worktree, conversationId: sessionId }) === null) return false;
  const request: Record<string, unknown> & { type: "session.start"; sessionId: string; project: string; command: string } = {
    type: "session.start",
    sessionId,
    project,
    command,
    engine,
    enginePath: engineRecordPath(engine),
    pathEnv: uiStore.getState().engines.path ?? "",
  };
  if (options.args !== undefined) request.args = options.args;
  if (options.aiContext) request.aiContext = options.aiContext;
  bindAttachments(project, sessionId, options.attachmentsId);
  const model = await modelFor(engine);
  if (model !== null) {
    request.model = model;
    applySessionUpdate(sessionId, { selectedModel: model });
  }
  rememberStart({ request, worktree });
  try {
    await coreRequest(request);
    return true;
  } catch (error) {
    applySessionUpdate(sessionId, { starting: false });
    releaseTab(sessionId, previousTab);
    uiStore.setSlice("session", { lastError: errorText(error) });
    return false;
  }
}

/** Starts a chat whose first message is the text; blank text does nothing. */
export async function startChat(text: string, attachmentsId?: string): Promise<boolean> {
  if (text.trim() === "") return false;
  uiStore.setSlice("session", { pendingFirstMessage: text });
  const started = await startSession("chat", { args: text, attachmentsId });
  if (started) uiStore.setSlice("ui", { commandScreen: null });
  else uiStore.setSlice("session", { pendingFirstMessage: null });
  return started;
}

/** Starts the composer's intent; the conversation gets the focus after a start that went out. */
export async function startByIntent(
  intent: string,
  input: { text?: string; attachmentsId?: string; aiContext?: StartOptions["aiContext"] } = {},
): Promise<boolean> {
  let started = false;
  if (intent === "planning") {
    if (!input.text) return false;
    started = await startSession("planning", { args: input.text, attachmentsId: input.attachmentsId });
  } else if (intent === "init") started = await startSession("init");
  else if (intent === "chat") started = await startChat(input.text ?? "", input.attachmentsId);
  else if (intent === "ai-context") started = await startSession("ai-context", { aiContext: input.aiContext });
  if (started) uiStore.setSlice("ui", (ui) => ({ chatFocus: ui.chatFocus + 1 }));
  return started;
}

function tabById(tabId: string): ConversationTab | null {
  return uiStore.getState().tabs.items.find((tab) => tab.id === tabId) ?? null;
}

function sessionOf(tab: ConversationTab): SessionState | null {
  const state = uiStore.getState();
  return tab.id === state.tabs.activeId ? state.session : (tab.session ?? null);
}

/** Sends a message into the tab's active session; a refused send gives the text back to the composer. */
export async function sendMessage(tabId: string, text: string, attachmentsId?: string): Promise<boolean> {
  const tab = tabById(tabId);
  const session = tab ? sessionOf(tab) : null;
  if (!tab || !session || !session.active || !session.project || !session.appSessionId || text.trim() === "") return false;
  const { appSessionId, project } = session;
  const messageId = newMessageId();
  applySessionUpdate(appSessionId, (current) => ({
    ...appendedEvents(current, [{ type: "user.message", project, text, messageId }]),
    messages: { ...current.messages, [messageId]: { state: "pending", text } },
    busy: true,
    modelNotice: false,
    lastError: null,
  }));
  refreshSessionTitle(appSessionId);
  if (tab.resumed) {
    uiStore.setSlice("tabs", (tabs) => ({ items: tabs.items.map((item) => (item.id === tabId ? { ...item, firstMessageSent: true } : item)) }));
  }
  bindAttachments(project, appSessionId, attachmentsId);
  try {
    await coreRequest({ type: "session.send", sessionId: appSessionId, project, text, messageId });
    return true;
  } catch (error) {
    applySessionUpdate(appSessionId, (current) => {
      const entry = current.messages[messageId];
      const unsent = entry?.state === "pending";
      return {
        busy: false,
        lastError: errorText(error),
        ...(unsent
          ? { messages: { ...current.messages, [messageId]: { state: "returned", text } }, composerInbox: [...current.composerInbox, text] }
          : {}),
      };
    });
    return false;
  }
}

/** Waits until the session is active (true) or its resume failed or its tab is gone (false). */
function waitForResume(appSessionId: string): Promise<boolean> {
  return new Promise((resolve) => {
    const check = (): boolean | null => {
      const found = findSessionTab(appSessionId);
      if (!found) return false;
      if (found.session.active) return true;
      return found.session.resuming === null ? false : null;
    };
    const first = check();
    if (first !== null) {
      resolve(first);
      return;
    }
    const stop = uiStore.subscribe(() => {
      const outcome = check();
      if (outcome === null) return;
      stop();
      resolve(outcome);
    });
  });
}

/** Continues the active ended session with a new message, resuming the assistant's session. */
export async function continueEndedSession(text: string, attachmentsId?: string): Promise<boolean> {
  const state = uiStore.getState();
  const session = state.session;
  if (!canContinueEnded(session) || text.trim() === "") return false;
  const appSessionId = newAppSessionId();
  const engine = session.engine as EngineId;
  const project = session.project!;
  uiStore.setSlice("session", {
    appSessionId,
    starting: true,
    resuming: attachmentsId ? { text, attachmentsId } : { text },
    resumedSession: true,
    lastError: null,
    blocked: null,
  });
  uiStore.setSlice("tabs", (tabs) => ({
    items: tabs.items.map((tab) => (tab.id === tabs.activeId ? { ...tab, sessionId: appSessionId, rejection: null } : tab)),
  }));
  const request = await resumeStartRequest(appSessionId, project, engine, session.sessionId);
  try {
    await coreRequest(request);
  } catch (error) {
    applySessionUpdate(appSessionId, (current) =>
      current.resuming && !current.active
        ? {
            starting: false,
            resuming: null,
            composerInbox: [...current.composerInbox, current.resuming.text],
            lastError: errorText(error),
          }
        : {},
    );
    return false;
  }
  if (!(await waitForResume(appSessionId))) return false;
  applySessionUpdate(appSessionId, { resuming: null });
  const found = findSessionTab(appSessionId);
  return found ? sendMessage(found.tab.id, text, attachmentsId) : false;
}

export interface HistorySessionRow {
  id: number;
  projectPath: string;
  command: string;
  sessionId: string | null;
  model: string | null;
  startedAt: number | null;
  endedAt: number | null;
  costUsd: number | null;
  tokens: unknown;
  engine: string | null;
  worktreePath: string | null;
  title: string | null;
  conversationId: string | null;
}

const LIVE_WORKTREE = new Set(["ativa", "concluida", "mantida"]);

/** Takes up a conversation from the history in a tab; answers null or why it cannot. */
export async function resumeSession(row: HistorySessionRow): Promise<string | null> {
  const state = uiStore.getState();
  const open = state.tabs.items.find((tab) => {
    const session = tab.id === state.tabs.activeId ? state.session : tab.session;
    return !!session?.appSessionId && session.sessionId === row.sessionId;
  });
  if (open) {
    switchTab(open.id);
    return null;
  }
  if (!state.project.current) return translate("project.none.reason");
  let worktree: Worktree = null;
  if (row.worktreePath) {
    const record = (state.worktrees.items as WorktreeRecord[]).find((item) => item.path === row.worktreePath);
    if (!record || !LIVE_WORKTREE.has(String(record.status))) return translate("planejamento.sessions.worktreeGone");
    worktree = { mainProject: row.projectPath, worktreeId: String(record.id ?? ""), branch: String(record.branch ?? "") };
  }
  const fresh = state.session.appSessionId === null && !state.session.active;
  if (!fresh && state.tabs.items.length >= TAB_LIMIT) return translate("conversation.tabLimit");
  const engine = (row.engine ?? "claude") as EngineId;
  const blocker = engineBlocker(state, engine);
  if (blocker) return translate("planejamento.reason.engine", { name: engine, reason: blocker });
  const project = row.worktreePath ?? state.project.current.path;
  const appSessionId = newAppSessionId();
  const conversationId = row.conversationId ?? appSessionId;
  const tabId = claimTab({
    sessionId: appSessionId,
    project,
    command: "chat",
    worktree,
    resumed: true,
    conversationId,
    conversationTitle: row.title,
  });
  if (tabId === null) return translate("conversation.tabLimit");
  applySessionUpdate(appSessionId, {
    starting: false,
    active: true,
    busy: false,
    project,
    command: "chat",
    sessionId: row.sessionId,
    engine: engine,
    model: row.model,
    resumedSession: true,
  });
  uiStore.setSlice("ui", { sessionEngine: engine });
  loadConversationHistory(appSessionId, conversationId).catch(() => undefined);
  if (row.conversationId === null) {
    const { id, ...record } = row;
    invokeCommand("history_record_session", { record: { ...record, id, conversationId } }).catch(() => undefined);
  }
  const request = await resumeStartRequest(appSessionId, project, engine, row.sessionId);
  try {
    await coreRequest(request);
  } catch (error) {
    applySessionUpdate(appSessionId, { active: false, busy: false, lastError: errorText(error) });
  }
  return null;
}

function activeTarget(): { session: SessionState; project: string; appSessionId: string } | null {
  const state = uiStore.getState();
  const project = state.session.project ?? state.project.current?.path ?? null;
  const appSessionId = state.session.appSessionId;
  return project && appSessionId ? { session: state.session, project, appSessionId } : null;
}

async function reply(kind: "asks" | "permissions", requestId: string, payload: Record<string, unknown> & { type: string }): Promise<void> {
  const target = activeTarget();
  if (!target || target.session.answered.includes(requestId)) return;
  const item = target.session[kind].find((entry) => (entry as { request_id?: unknown }).request_id === requestId);
  applySessionUpdate(target.appSessionId, (current) => ({
    [kind]: current[kind].filter((entry) => (entry as { request_id?: unknown }).request_id !== requestId),
    answered: [...current.answered, requestId],
  }));
  try {
    await coreRequest({ ...payload, sessionId: target.appSessionId, project: target.project, request_id: requestId });
  } catch (error) {
    applySessionUpdate(target.appSessionId, (current) => ({
      [kind]: item ? [...current[kind], item] : current[kind],
      answered: current.answered.filter((id) => id !== requestId),
      lastError: errorText(error),
    }));
  }
}

/** Answers a pending question; a refused answer puts the question back with the error. */
export function answerAsk(requestId: string, answers: unknown): Promise<void> {
  return reply("asks", requestId, { type: "session.answer", answers });
}

/** Answers a pending permission request; a refused answer puts it back with the error. */
export function respondPermission(requestId: string, decision: "allow" | "allow_session" | "deny"): Promise<void> {
  return reply("permissions", requestId, { type: "permission.respond", decision });
}

/** Changes the model of the active session, or of the next session when none is active. */
export async function setSessionModel(model: string | null): Promise<void> {
  const state = uiStore.getState();
  if (modelLockReason(state.session) !== null) return;
  if (!state.session.active || !state.session.appSessionId || !state.session.project) {
    const engine = conversationEngine(state);
    uiStore.setSlice("ui", (ui) => ({ nextSessionModels: { ...ui.nextSessionModels, [engine]: model as string } }));
    return;
  }
  const { appSessionId, project, selectedModel: previous } = state.session;
  applySessionUpdate(appSessionId, { selectedModel: model, modelSwitch: { previous }, modelNotice: false, lastError: null });
  try {
    await coreRequest({ type: "session.setModel", sessionId: appSessionId, project, model });
  } catch (error) {
    applySessionUpdate(appSessionId, { selectedModel: previous, modelSwitch: null, lastError: errorText(error) });
  }
}

async function queueRequest(payload: Record<string, unknown> & { type: string }): Promise<void> {
  const { session } = uiStore.getState();
  if (!session.active || !session.project || !session.appSessionId) return;
  const appSessionId = session.appSessionId;
  try {
    await coreRequest({ ...payload, sessionId: appSessionId, project: session.project });
  } catch (error) {
    applySessionUpdate(appSessionId, { lastError: errorText(error) });
  }
}

export function editQueuedMessage(messageId: string, text: string): Promise<void> {
  if (text.trim() === "") return Promise.resolve();
  return queueRequest({ type: "session.queue.edit", messageId, text });
}

export function removeQueuedMessage(messageId: string): Promise<void> {
  return queueRequest({ type: "session.queue.remove", messageId });
}

type StopTarget = undefined | string | { sessionId: string; project: string };

function stopTarget(target: StopTarget): { sessionId: string; project: string } | null {
  if (typeof target === "object") return target;
  const session = target === undefined ? uiStore.getState().session : findSessionTab(target)?.session;
  const project = session?.project ?? (target === undefined ? null : findSessionTab(target)?.tab.project) ?? null;
  return session?.appSessionId && project ? { sessionId: session.appSessionId, project } : null;
}

/** Ends a session gracefully (the active one, a tab's by its interface id, or an explicit pair). */
export function endSession(target?: StopTarget): Promise<unknown> {
  const resolved = stopTarget(target);
  return resolved ? coreRequest({ type: "session.end", ...resolved }) : Promise.resolve(null);
}

/** Cancels a session (the active one, a tab's by its interface id, or an explicit pair). */
export function cancelSession(target?: StopTarget): Promise<unknown> {
  const resolved = stopTarget(target);
  return resolved ? coreRequest({ type: "session.cancel", ...resolved }) : Promise.resolve(null);
}

/** `confirm` when the tab is busy (the panel asks first); otherwise closes it. */
export function requestCloseTab(tabId: string): "confirm" | "closed" {
  const summary = tabSummaries(uiStore.getState()).find((item) => item.id === tabId);
  if (summary && tabBusy(summary)) return "confirm";
  closeTab(tabId);
  return "closed";
}

/** Closes the tab and cancels its session when it was busy. */
export function closeTabWithCancel(tabId: string): void {
  const summary = tabSummaries(uiStore.getState()).find((item) => item.id === tabId);
  closeTab(tabId);
  if (summary && tabBusy(summary) && summary.sessionId && summary.project) {
    coreRequest({ type: "session.cancel", sessionId: summary.sessionId, project: summary.project }).catch(() => undefined);
  }
}
