// The pure reducer of one conversation's session state: what each core event changes.
import { isCoreEvent, textField, type CoreEvent } from "../base/core/core_event";
import { figuresAppended, initialFigures } from "./conversation_figures";
import { EventWindow } from "./event_window";
import { emptySession, type MessageEntry, type SessionState } from "./session_state";

const FINAL_MESSAGE_STATES = new Set(["delivered", "removed", "returned"]);
/** Messages in a final state kept to recognise late events about them; older ones are forgotten. */
export const FINAL_MESSAGES_KEPT = 50;
const SEND_REFUSED = "session.send recusado:";
const QUEUE_REFUSED = "session.queue recusado:";

export type SessionChange = Partial<SessionState>;

/** The change that adds events seen live at the session's end: its kept window and its figures. */
export function appendedEvents(state: SessionState, added: readonly unknown[]): Pick<SessionState, "events" | "figures"> {
  return { events: state.events.append(added), figures: figuresAppended(state.figures, added) };
}

/** Whether the event belongs to the session: same interface id and same project. */
export function belongs(state: SessionState, event: CoreEvent): boolean {
  return event.sessionId === state.appSessionId && state.appSessionId !== null && event.project === state.project;
}

/** Whether the event may concern the session: no id on either side, or the same id. */
export function mayConcern(state: SessionState, event: CoreEvent): boolean {
  return event.sessionId === undefined || event.sessionId === null || state.appSessionId === null || event.sessionId === state.appSessionId;
}

/** Whether an ended session is being continued: a `resuming` text is held and it is not active. */
export function isResuming(state: SessionState): boolean {
  return state.resuming !== null && !state.active;
}

/** Whether a blocked event is a missing or outdated plugin. */
export function isPluginBlock(blocked: unknown): boolean {
  const code = (blocked as { code?: unknown } | null)?.code;
  return code === "plugin_missing" || code === "plugin_outdated";
}

function failedResume(state: SessionState, reason: string | null): SessionChange {
  const change: SessionChange = {
    starting: false,
    active: false,
    busy: false,
    resuming: null,
    composerInbox: state.resuming ? [...state.composerInbox, state.resuming.text] : state.composerInbox,
  };
  if (reason) change.lastError = reason;
  return change;
}

function replaceRequest(list: unknown[], event: CoreEvent): unknown[] {
  return [...list.filter((item) => (item as CoreEvent).request_id !== event.request_id), event];
}

function stringOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

/** The model an event names; its empty text stands for the assistant's own default, which names none. */
function modelOf(event: CoreEvent): string | null {
  return typeof event.model === "string" && event.model !== "" ? event.model : null;
}

function started(state: SessionState, event: CoreEvent): SessionChange {
  const sameApp = state.appSessionId !== null && state.appSessionId === event.sessionId;
  if (state.appSessionId !== null && !sameApp && (state.starting || state.active)) return {};
  const fromEvent = {
    project: stringOrNull(event.project),
    sessionId: stringOrNull(event.session_id),
    model: modelOf(event),
    engine: stringOrNull(event.engine) as SessionState["engine"],
    permissionMode: stringOrNull(event.permissionMode),
  };
  // A session taken up again keeps the model it is known by when the core names none.
  const model = fromEvent.model ?? state.model;
  if (isResuming(state) && sameApp) {
    return {
      ...fromEvent,
      model,
      starting: false,
      active: true,
      busy: false,
      result: null,
      blocked: null,
      lastError: null,
      modelSwitch: null,
      asks: [],
      permissions: [],
      tasks: [],
      modelNotice: false,
      command: "chat",
      endedWithReturned: false,
      returnedPending: false,
    };
  }
  if (state.active && state.sessionId !== null && state.sessionId === event.session_id && state.project === event.project) {
    const change: SessionChange = {};
    if (fromEvent.model !== null && fromEvent.model !== state.model) change.model = fromEvent.model;
    if (state.permissionMode === null && sameApp) {
      change.engine = fromEvent.engine;
      change.permissionMode = fromEvent.permissionMode;
    }
    return change;
  }
  if (state.active && sameApp) {
    return { ...fromEvent, model, command: state.command ?? stringOrNull(event.command) };
  }
  const command = stringOrNull(event.command);
  const events: unknown[] = [event];
  if (command === "chat" && state.pendingFirstMessage !== null) {
    events.push({ type: "user.message", project: event.project, text: state.pendingFirstMessage });
  }
  return {
    ...emptySession(),
    ...fromEvent,
    active: true,
    busy: true,
    turn: 0,
    command,
    appSessionId: stringOrNull(event.sessionId),
    selectedModel: sameApp ? state.selectedModel : null,
    events: EventWindow.of(events),
    figures: figuresAppended(initialFigures(), events),
    pendingFirstMessage: null,
  };
}

/**
 * The messages with one entry set. Undelivered messages are always kept; of those in a final
 * state only the latest are, so a long conversation does not copy an ever-growing map per event.
 * When older entries leave, the set entry moves to the newest place; otherwise it keeps its own.
 */
export function withMessage(messages: Record<string, MessageEntry>, id: string, entry: MessageEntry): Record<string, MessageEntry> {
  const ids = Object.keys(messages);
  let excess = -FINAL_MESSAGES_KEPT + (FINAL_MESSAGE_STATES.has(entry.state) ? 1 : 0);
  for (const key of ids) if (key !== id && FINAL_MESSAGE_STATES.has(messages[key].state)) excess += 1;
  const moves = excess > 0;
  // A prototype-less object is a dictionary from the start: filling a plain object with ever-new
  // message ids would make the engine derive a new object shape for every message.
  const next: Record<string, MessageEntry> = Object.create(null);
  for (const key of ids) {
    if (key === id && moves) continue;
    if (excess > 0 && FINAL_MESSAGE_STATES.has(messages[key].state)) {
      excess -= 1;
      continue;
    }
    next[key] = messages[key];
  }
  next[id] = entry;
  return next;
}

function messageUpdate(state: SessionState, event: CoreEvent): SessionChange {
  const id = textField(event, "messageId");
  if (id === null) return {};
  const known = state.messages[id];
  if (known && FINAL_MESSAGE_STATES.has(known.state)) return {};
  const messageState = textField(event, "state") as MessageEntry["state"] | null;
  if (messageState === null) return {};
  const text = textField(event, "text") ?? known?.text ?? "";
  if (known && known.state === messageState && known.text === text) return {};
  const change: SessionChange = { messages: withMessage(state.messages, id, { state: messageState, text }) };
  if (messageState === "returned") {
    change.composerInbox = [...state.composerInbox, text];
    change.returnedPending = true;
  }
  return change;
}

function errorChange(state: SessionState, event: CoreEvent): SessionChange {
  const context = event.context;
  const message = textField(event, "message") ?? "";
  if (isResuming(state) && context === "session") return failedResume(state, message);
  const change: SessionChange = {};
  if (state.starting) {
    change.starting = false;
    if (context === "session") change.pendingFirstMessage = null;
  }
  if (context !== "session") return change;
  const sendRefused = message.startsWith(SEND_REFUSED);
  if (state.busy && sendRefused) change.busy = false;
  const noId = event.sessionId === undefined || event.sessionId === null;
  if (sendRefused && (noId || event.sessionId === state.appSessionId)) {
    const messages = { ...state.messages };
    const inbox = [...state.composerInbox];
    for (const [id, entry] of Object.entries(state.messages)) {
      if (entry.state !== "pending") continue;
      messages[id] = { state: "returned", text: entry.text };
      inbox.push(entry.text);
    }
    change.messages = messages;
    change.composerInbox = inbox;
    change.busy = false;
  }
  if (state.appSessionId !== null && state.appSessionId === event.sessionId) {
    change.lastError = message;
    if (state.modelSwitch && !sendRefused && !message.startsWith(QUEUE_REFUSED)) {
      change.selectedModel = state.modelSwitch.previous;
      change.modelSwitch = null;
    }
  }
  return change;
}

/** What the event changes in the session state; an empty change when it does not concern it. */
export function sessionReducer(state: SessionState, event: unknown): SessionChange {
  if (!isCoreEvent(event)) return {};
  switch (event.type) {
    case "session.started":
      return started(state, event);
    case "engines.status":
      return state.blocked && !isPluginBlock(state.blocked) ? { blocked: null } : {};
    case "session.blocked":
      if (!mayConcern(state, event)) return {};
      if (isResuming(state)) return failedResume(state, textField(event, "reason"));
      return {
        starting: false,
        active: false,
        busy: false,
        blocked: event,
        ...appendedEvents(state, [event]),
        pendingFirstMessage: null,
      };
    case "error":
      if (event.context !== "session" && event.context !== "command") return {};
      return mayConcern(state, event) ? errorChange(state, event) : {};
  }
  if (!belongs(state, event)) return {};
  switch (event.type) {
    case "session.tasks":
      return { tasks: Array.isArray(event.tasks) ? event.tasks : [] };
    case "session.model": {
      const model = modelOf(event);
      if (state.modelSwitch) return { model, modelSwitch: null, modelNotice: true };
      return { model, selectedModel: model, modelNotice: false };
    }
    case "message.text":
    case "tool.use":
    case "permission.auto":
      return appendedEvents(state, [event]);
    case "session.autoEnd":
      return {
        ...appendedEvents(state, [event]),
        ...(state.command === "planning" ? { autoEndedPlanning: true } : {}),
      };
    case "session.turn":
      return {
        busy: false,
        turn: typeof event.turn === "number" ? event.turn : state.turn,
        ...appendedEvents(state, [event]),
        returnedPending: false,
      };
    case "session.message":
      return messageUpdate(state, event);
    case "ask.user":
      return { ...appendedEvents(state, [event]), asks: replaceRequest(state.asks, event) };
    case "permission.request":
      return { ...appendedEvents(state, [event]), permissions: replaceRequest(state.permissions, event) };
    case "session.waiting": {
      const change: SessionChange = appendedEvents(state, [event]);
      if (event.pending === false) {
        const id = event.request_id;
        change.asks = state.asks.filter((item) => (item as CoreEvent).request_id !== id);
        change.permissions = state.permissions.filter((item) => (item as CoreEvent).request_id !== id);
        if (typeof id === "string") change.answered = [...state.answered, id];
      }
      return change;
    }
    case "session.result": {
      if (isResuming(state)) return failedResume(state, null);
      const change: SessionChange = {
        starting: false,
        active: false,
        busy: false,
        blocked: null,
        result: event,
        modelSwitch: null,
        modelNotice: false,
        asks: [],
        permissions: [],
        tasks: [],
        ...appendedEvents(state, [event]),
      };
      // The result names the model the assistant answered with, which the start may have left to its default.
      const answered = modelOf(event);
      if (answered !== null) change.model = answered;
      if (state.returnedPending) {
        change.endedWithReturned = true;
        change.returnedPending = false;
      }
      return change;
    }
    case "command.artifacts":
      return { artifacts: event };
    case "command.diff":
      return { diff: event };
  }
  return {};
}
