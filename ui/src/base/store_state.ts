// The shape of a window's interface state and the initial values of the slices the ground owns.
// An area adds its own slices to `StoreState` from its entry file (interface merging); the
// workbench assembles the whole initial state from the ground's and the areas' parts.
export const MODES = ["inicio", "conversar", "construir", "revisar", "codigo"] as const;
export type Mode = (typeof MODES)[number];

/**
 * The areas a command may hand the keyboard to: the open file's editor, a panel of the workbench
 * (the centre means its mode screen) or the screen laid over the workbench (settings, painel).
 */
export type FocusArea = "editor" | "center" | "sidebar" | "planejamento" | "terminal" | "overlay";

export interface FocusRequest {
  area: FocusArea;
  nonce: number;
}

export type Screen = "project" | "painel" | "settings";
export type Profile = "guiado" | "desenvolvedor";
export type StartMode = "inicio" | "codigo";

export interface ProjectInfo {
  path: string;
  hasGit: boolean;
}

export interface ProjectSlice {
  current: ProjectInfo | null;
  /** Whether the window has heard which project it holds: until then it shows neither the welcome nor a project. */
  currentKnown: boolean;
  recent: string[];
  opening: boolean;
  gitInitRunning: boolean;
  error: string | null;
  testCmd: string | null;
  stackRule: unknown;
  initSteps: unknown[] | null;
}

export interface UiSlice {
  mode: Mode;
  centerReveal: number;
  homeView: "list" | "board";
  homeBoardFullscreen: boolean;
  sidebarTab: "files" | "search" | "git";
  painelTab: "overview" | "runs" | "sessions";
  settingsSection: string;
  technicalDetails: boolean;
  hideToolCommands: boolean;
  profile: Profile | null;
  startMode: StartMode | null;
  commandScreen: string | null;
  modeFocus: string | null;
  /** The area a command handed the keyboard to, until the area has taken it. */
  focusRequest: FocusRequest | null;
  chatFocus: number;
  searchFocus: boolean;
  baseDismissed: Record<string, boolean>;
  runDoc: string | null;
  artifactPath: string | null;
  sessionEngine: string | null;
  nextSessionModels: Record<string, string>;
  gitSections: { staged: boolean; changes: boolean; graph: boolean; worktrees: boolean };
  gitChangesView: "list" | "tree";
  gitShowBuilds: boolean;
  branchSelectorFocus: number;
  runInWorktree: boolean;
  sessionInWorktree: boolean;
  historicalRun: unknown;
  planningDraft: unknown;
  chatDraft: unknown;
  chatAttachments: unknown;
  buildSummaryClosed: string | null;
  attachmentsByProject: Record<string, string>;
}

export interface CoreDown {
  code: number | null;
  restarting: boolean;
  restarts: number;
  /** The core cannot start again: another process updated Korvane and removed this version's folder. */
  updated?: boolean;
}

export interface CoreSlice {
  ready: boolean;
  harnessRoot: string | null;
  harnessVersion: string | null;
  down: CoreDown | null;
  /** The core has taken none of the input written for it for a while: what is sent waits. */
  notTaking: boolean;
  errors: unknown[];
}

export interface RunSlice {
  state: unknown;
  log: unknown[];
  starting: boolean;
  active: boolean;
  cancelling: boolean;
  /** Why the last `run.cancel` request failed; cleared by the next one. */
  cancelError: string | null;
  started: unknown;
  finished: { run?: string } | null;
  blocked: unknown;
  form: { doc?: string | null } | null;
  externalLock: unknown;
}

/** A run's own fields: the run slice without the form and the lock, which stay with the window. */
export type RunFields = Omit<RunSlice, "form" | "externalLock">;

export interface UpdateSlice {
  check: { available?: boolean; version?: string; notes?: string; reason?: string } | null;
  checking: boolean;
  installing: boolean;
  error: string | null;
  checkedAt: number | null;
  confirm: unknown;
  confirming: boolean;
  confirmError: string | null;
}

export interface ModelsRecord {
  models: unknown[];
  status: string;
  reason: string | null;
  enginePath: string | null;
  defaultModel: string | null;
  defaultState: string;
  saveError: string | null;
  warnings: unknown[];
}

/** The slices of the window's state that belong to no area. */
export interface GroundState {
  screen: Screen;
  userEpoch: number;
  project: ProjectSlice;
  engines: {
    items: unknown[];
    checking: boolean;
    path: string | null;
    os: string | null;
    error: string | null;
    checkedAt: number | null;
    defaultBuild: { engine: string | null; state: string; saveError: string | null };
  };
  models: Record<"claude" | "codex" | "cursor", ModelsRecord>;
  run: RunSlice;
  executions: { entries: Record<string, unknown>; displayedRun: unknown; mainRun: unknown };
  worktrees: {
    items: unknown[];
    availability: unknown;
    notices: unknown[];
    integrateResult: unknown;
    loading: boolean;
    error: string | null;
  };
  history: { version: number };
  terminal: { requests: unknown[]; nextId: number };
  ui: UiSlice;
  editor: {
    tabs: unknown[];
    active: string | null;
    reveal: unknown;
    dirty: Set<string>;
    keys: Map<string, unknown>;
  };
  files: { expanded: Set<string>; selected: string | null };
  core: CoreSlice;
  update: UpdateSlice;
  notifications: { muted: boolean; sound: boolean; popup: boolean; loaded: boolean; popupNotice: boolean };
  notificationCenter: { items: unknown[]; open: boolean; nextId: number };
}

/**
 * The window's state: the ground's slices, and those each area adds to this interface from its
 * entry file with `declare module`.
 */
export interface StoreState extends GroundState {}

export type SliceName = {
  [K in keyof StoreState]: StoreState[K] extends object ? K : never;
}[keyof StoreState];

export function initialUiSlice(): UiSlice {
  return {
    mode: "codigo",
    centerReveal: 0,
    homeView: "list",
    homeBoardFullscreen: false,
    sidebarTab: "files",
    painelTab: "overview",
    settingsSection: "engines",
    technicalDetails: false,
    hideToolCommands: true,
    profile: null,
    startMode: null,
    commandScreen: null,
    modeFocus: null,
    focusRequest: null,
    chatFocus: 0,
    searchFocus: false,
    baseDismissed: {},
    runDoc: null,
    artifactPath: null,
    sessionEngine: null,
    nextSessionModels: {},
    gitSections: { staged: true, changes: true, graph: true, worktrees: true },
    gitChangesView: "list",
    gitShowBuilds: false,
    branchSelectorFocus: 0,
    runInWorktree: false,
    sessionInWorktree: false,
    historicalRun: null,
    planningDraft: null,
    chatDraft: null,
    chatAttachments: null,
    buildSummaryClosed: null,
    attachmentsByProject: {},
  };
}

export function initialProjectSlice(): ProjectSlice {
  return {
    current: null,
    currentKnown: false,
    recent: [],
    opening: false,
    gitInitRunning: false,
    error: null,
    testCmd: null,
    stackRule: null,
    initSteps: null,
  };
}

function initialModelsRecord(): ModelsRecord {
  return {
    models: [],
    status: "loading",
    reason: null,
    enginePath: null,
    defaultModel: null,
    defaultState: "idle",
    saveError: null,
    warnings: [],
  };
}

/** Fresh initial values of the ground's slices; every call builds new ones. */
export function initialGroundState(): GroundState {
  return {
    screen: "project",
    userEpoch: 0,
    project: initialProjectSlice(),
    engines: {
      items: [],
      checking: false,
      path: null,
      os: null,
      error: null,
      checkedAt: null,
      defaultBuild: { engine: null, state: "idle", saveError: null },
    },
    models: { claude: initialModelsRecord(), codex: initialModelsRecord(), cursor: initialModelsRecord() },
    run: {
      state: null,
      log: [],
      starting: false,
      active: false,
      cancelling: false,
      cancelError: null,
      started: null,
      finished: null,
      blocked: null,
      form: null,
      externalLock: null,
    },
    executions: { entries: {}, displayedRun: null, mainRun: null },
    worktrees: { items: [], availability: null, notices: [], integrateResult: null, loading: false, error: null },
    history: { version: 0 },
    terminal: { requests: [], nextId: 1 },
    ui: initialUiSlice(),
    editor: { tabs: [], active: null, reveal: null, dirty: new Set(), keys: new Map() },
    files: { expanded: new Set(), selected: null },
    core: { ready: false, harnessRoot: null, harnessVersion: null, down: null, notTaking: false, errors: [] },
    update: {
      check: null,
      checking: false,
      installing: false,
      error: null,
      checkedAt: null,
      confirm: null,
      confirming: false,
      confirmError: null,
    },
    notifications: { muted: false, sound: true, popup: true, loaded: false, popupNotice: false },
    notificationCenter: { items: [], open: false, nextId: 1 },
  };
}
