// The three Trello slices of a window's store and their start values.
import type { ActiveCard, BoardLabel, BoardSummary, BoardView, CardDetail, CreatedCard, TrelloList } from "./trello_types";

export type TrelloErrorKind = "http" | "invalid_token" | "rate_limited" | "offline" | "not_connected" | "no_api_key" | "invalid_api_key" | "other";

export interface TrelloUiError {
  kind: TrelloErrorKind;
  status?: number;
  message: string;
}

export interface TrelloFilters {
  query: string;
  labelKeys: string[];
  memberIds: string[];
}

export interface CardSheetState {
  cardId: string | null;
  generation: number;
  status: "idle" | "loading" | "ok" | "error";
  data: CardDetail | null;
  error: TrelloUiError | null;
}

export interface TrelloSlice {
  connected: boolean | null;
  hasApiKey: boolean | null;
  apiKeyMasked: string | null;
  revoked: boolean;
  tokenInput: boolean;
  connecting: boolean;
  error: TrelloUiError | null;
  boards: BoardSummary[];
  selectedBoardId: string | null;
  board: BoardView | null;
  loadingBoards: boolean;
  loadingBoard: boolean;
  planning: string[];
  lastSyncedAt: number | null;
  syncError: TrelloUiError | null;
  filters: TrelloFilters;
  sheet: CardSheetState;
  openError: string | null;
  doneList: { boardId: string; listId: string | null } | null;
  moving: string[];
  moveError: string | null;
}

export const FLOW_COMMANDS = ["init", "planning", "ai-context", "chat", "run"] as const;
export const FLOW_MOMENTS = ["started", "succeeded", "failed"] as const;
export type FlowCommand = (typeof FLOW_COMMANDS)[number];
export type FlowMoment = (typeof FLOW_MOMENTS)[number];

export interface Rule {
  command: FlowCommand;
  moment: FlowMoment;
  listId: string;
}

export interface AutomationWarning {
  project: string;
  listId: string;
  listName: string | null;
  error: string;
}

export interface FlowState {
  boardId: string | null;
  rules: Rule[];
  loading: boolean;
  error: string | null;
}

export interface TrelloAutomationSlice {
  activeCard: ActiveCard | null;
  activeLoaded: boolean;
  savedBoardId: string | null;
  warnings: AutomationWarning[];
  writePermissionRequired: boolean;
  flow: FlowState;
  flowOpen: boolean;
}

export interface CardWriteError {
  cause: "offline" | "rate_limited" | "write_permission_required" | "other";
  message: string;
}

export interface NewCardPreview {
  name: string;
  desc: string;
  checklist: string[];
  llmLabels: string[];
  selectedLabelIds: string[];
  listId: string;
}

export interface NewCardFlow {
  boardId: string;
  boardName: string;
  lists: TrelloList[];
  phase: "compose" | "starting" | "session";
  sessionProject: string | null;
  sessionId: string | null;
  appSessionId: string | null;
  preview: NewCardPreview | null;
  blockError: string | null;
  labels: { status: "idle" | "loading" | "ok" | "error"; items: BoardLabel[]; error: string | null; loadedOnce: boolean };
  creating: boolean;
  createError: CardWriteError | null;
  result: CreatedCard | null;
}

export interface TrelloNewCardSlice {
  byProject: Record<string, NewCardFlow>;
}

export function emptyFilters(): TrelloFilters {
  return { query: "", labelKeys: [], memberIds: [] };
}

export function emptySheet(generation: number): CardSheetState {
  return { cardId: null, generation, status: "idle", data: null, error: null };
}

export function initialTrelloSlice(): TrelloSlice {
  return {
    connected: null,
    hasApiKey: null,
    apiKeyMasked: null,
    revoked: false,
    tokenInput: false,
    connecting: false,
    error: null,
    boards: [],
    selectedBoardId: null,
    board: null,
    loadingBoards: false,
    loadingBoard: false,
    planning: [],
    lastSyncedAt: null,
    syncError: null,
    filters: emptyFilters(),
    sheet: emptySheet(0),
    openError: null,
    doneList: null,
    moving: [],
    moveError: null,
  };
}

export function emptyFlow(): FlowState {
  return { boardId: null, rules: [], loading: false, error: null };
}

export function initialTrelloAutomationSlice(): TrelloAutomationSlice {
  return {
    activeCard: null,
    activeLoaded: false,
    savedBoardId: null,
    warnings: [],
    writePermissionRequired: false,
    flow: emptyFlow(),
    flowOpen: false,
  };
}

export function initialTrelloNewCardSlice(): TrelloNewCardSlice {
  return { byProject: {} };
}
