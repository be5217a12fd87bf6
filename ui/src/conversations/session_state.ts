// The conversation model's fresh values: one session's state and a conversation tab record.
import { initialFigures, type ConversationFigures } from "./conversation_figures";
import { EventWindow } from "./event_window";

export type EngineName = "claude" | "codex" | "cursor";

export interface MessageEntry {
  state: "pending" | "queued" | "sent" | "delivered" | "removed" | "returned";
  text: string;
}

export interface SessionState {
  starting: boolean;
  active: boolean;
  project: string | null;
  command: string | null;
  sessionId: string | null;
  appSessionId: string | null;
  model: string | null;
  selectedModel: string | null;
  modelSwitch: { previous: string | null } | null;
  modelNotice: boolean;
  lastError: string | null;
  engine: EngineName | null;
  permissionMode: string | null;
  turn: number;
  busy: boolean;
  /** The conversation as displayed: its newest events, the oldest dropped past the window's limit. */
  events: EventWindow;
  /** The title, cost and other figures of the whole conversation, whatever events are still kept. */
  figures: ConversationFigures;
  asks: unknown[];
  permissions: unknown[];
  answered: string[];
  blocked: unknown;
  result: unknown;
  artifacts: unknown;
  diff: unknown;
  tasks: unknown[];
  pendingFirstMessage: string | null;
  autoEndedPlanning: boolean;
  resumedSession: boolean;
  endedWithReturned: boolean;
  resuming: { text: string; attachmentsId?: string } | null;
  composerInbox: string[];
  messages: Record<string, MessageEntry>;
  returnedPending: boolean;
  pluginInstall: { status: "installing" | "error"; reason: string | null } | null;
}

export interface ConversationTab {
  id: string;
  sessionId: string | null;
  project: string | null;
  worktree: { mainProject: string; worktreeId: string; branch: string } | null;
  resumed: boolean;
  firstMessageSent: boolean;
  rejection: unknown;
  conversationId: string | null;
  historyNotice: "write" | "read" | "incomplete" | null;
  conversationTitle: string | null;
  commandScreen: string | null;
  engine: EngineName | null;
  session?: SessionState;
}

export interface TabsSlice {
  items: ConversationTab[];
  activeId: string;
}

/** A fresh session state (every call builds new values). */
export function emptySession(): SessionState {
  return {
    starting: false,
    active: false,
    project: null,
    command: null,
    sessionId: null,
    appSessionId: null,
    model: null,
    selectedModel: null,
    modelSwitch: null,
    modelNotice: false,
    lastError: null,
    engine: null,
    permissionMode: null,
    turn: 0,
    busy: false,
    events: EventWindow.of([]),
    figures: initialFigures(),
    asks: [],
    permissions: [],
    answered: [],
    blocked: null,
    result: null,
    artifacts: null,
    diff: null,
    tasks: [],
    pendingFirstMessage: null,
    autoEndedPlanning: false,
    resumedSession: false,
    endedWithReturned: false,
    resuming: null,
    composerInbox: [],
    messages: {},
    returnedPending: false,
    pluginInstall: null,
  };
}

/** The fields of a tab that holds no conversation: a new tab's, and a tab's once it is cleared. */
export function unboundTabFields(): Omit<ConversationTab, "id" | "commandScreen" | "engine" | "session"> {
  return {
    sessionId: null,
    project: null,
    worktree: null,
    resumed: false,
    firstMessageSent: false,
    rejection: null,
    conversationId: null,
    historyNotice: null,
    conversationTitle: null,
  };
}

let tabCounter = 0;

/** A fresh conversation tab; its id counts up from `tab-1` for the lifetime of the page. */
export function newConversationTab(
  commandScreen: string | null = null,
  engine: EngineName | null = null,
): ConversationTab {
  tabCounter += 1;
  return {
    id: `tab-${tabCounter}`,
    ...unboundTabFields(),
    commandScreen,
    engine,
  };
}

/** The tabs slice with one fresh tab, active. */
export function initialTabs(): TabsSlice {
  const tab = newConversationTab();
  return { items: [tab], activeId: tab.id };
}
