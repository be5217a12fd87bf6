// The engine store's reading side: where each assistant's executable is (the backend's report),
// what the core says of it (installed, login, version), the models it offers and the default
// assistant of the build screen.
import { errorText, invokeCommand } from "../base/adapter";
import { coreRequest } from "../base/core/core_client";
import type { CoreEvent } from "../base/core/core_event";
import { readPreference, writePreference } from "../base/preferences";
import { uiStore } from "../base/store";
import type { ModelsRecord } from "../base/store_state";
import { translate } from "../base/translate";
import { ENGINE_CLI_NAMES, UI_ENGINE_IDS, type EngineId } from "./engine_readiness";

export interface EngineItem {
  name: string;
  path: string | null;
  origin: string;
  exists: boolean;
  installed: boolean;
  auth: string;
  installCmd: string;
  loginCmd: string;
  keySaved: boolean;
  version?: string;
  versionOk?: boolean;
}

const CLI_NAMES = ["claude", "codex", "agent"] as const;

const DEFAULT_INSTALL_COMMANDS: Readonly<Record<string, string>> = {
  claude: "npm install -g @anthropic-ai/claude-code",
  codex: "npm install -g @openai/codex",
  agent: "curl -fsSL https://cursor.com/install | bash",
};
const DEFAULT_LOGIN_COMMANDS: Readonly<Record<string, string>> = {
  claude: "claude auth login",
  codex: "codex login",
  agent: "agent login",
};

export function defaultEngineItem(name: string): EngineItem {
  return {
    name,
    path: null,
    origin: "none",
    exists: false,
    installed: false,
    auth: "desconhecido",
    installCmd: DEFAULT_INSTALL_COMMANDS[name] ?? "",
    loginCmd: DEFAULT_LOGIN_COMMANDS[name] ?? "",
    keySaved: false,
  };
}

/** The store's engine items; the three default items while it holds none. */
export function engineItems(): EngineItem[] {
  const items = uiStore.getState().engines.items as EngineItem[];
  return items.length > 0 ? items : CLI_NAMES.map(defaultEngineItem);
}

function setEngines(patch: Partial<ReturnType<typeof uiStore.getState>["engines"]>): void {
  uiStore.setSlice("engines", patch);
}

interface ReportEntry {
  name?: unknown;
  path?: unknown;
  origin?: unknown;
  exists?: unknown;
}

interface EnginesReport {
  engines?: ReportEntry[];
  path?: unknown;
  os?: unknown;
}

/** Takes the backend's report: the search path, the system, and each item's path, origin and existence. */
export function mergeEnginesReport(report: EnginesReport | null): void {
  const entries = Array.isArray(report?.engines) ? report.engines : [];
  const items = engineItems().map((item) => {
    const entry = entries.find((candidate) => candidate.name === item.name);
    if (!entry) return item;
    const exists = entry.exists === true;
    return {
      ...item,
      path: typeof entry.path === "string" ? entry.path : null,
      origin: typeof entry.origin === "string" ? entry.origin : "none",
      exists,
      installed: exists && item.installed,
    };
  });
  setEngines({
    items,
    path: typeof report?.path === "string" ? report.path : null,
    os: typeof report?.os === "string" ? report.os : null,
  });
}

/** Asks the core to check every engine; `checking` stays on until it answers. */
export function sendEnginesCheck(): Promise<unknown> {
  const engines = engineItems().map(({ name, path, origin }) => ({ name, path, origin }));
  return coreRequest({ type: "engines.check", engines });
}

async function resolveThrough(command: string, args: Record<string, unknown>): Promise<void> {
  setEngines({ checking: true, error: null, items: engineItems() });
  try {
    mergeEnginesReport(await invokeCommand<EnginesReport | null>(command, args));
    await sendEnginesCheck();
  } catch (error) {
    setEngines({ checking: false, error: translate("engines.error", { message: errorText(error) }) });
  }
}

/** Finds the engines' executables and asks the core about them. */
export function resolveEngines(): Promise<void> {
  return resolveThrough("engines_resolve", {});
}

/** Gives an engine a manual executable path (blank text or null: back to the search path), then checks again. */
export function setManualPath(name: string, path: string | null): Promise<void> {
  const trimmed = path?.trim() ?? "";
  return resolveThrough("engines_set_manual_path", { name, path: trimmed === "" ? null : trimmed });
}

interface StatusEntry {
  name?: unknown;
  path?: unknown;
  origin?: unknown;
  installed?: unknown;
  auth?: unknown;
  installCmd?: unknown;
  loginCmd?: unknown;
  version?: unknown;
  versionOk?: unknown;
}

const modelConsumers = new Map<EngineId, number>();

/** Takes the core's `engines.status`; the engines with mounted model consumers ask for their models again. */
export function applyEngineStatus(entries: StatusEntry[]): void {
  const items = engineItems().map((item) => {
    const entry = entries.find((candidate) => candidate.name === item.name);
    if (!entry) return item;
    const installed = entry.installed === true;
    const next: EngineItem = {
      ...item,
      path: typeof entry.path === "string" ? entry.path : item.path,
      origin: typeof entry.origin === "string" ? entry.origin : item.origin,
      installed,
      auth: typeof entry.auth === "string" ? entry.auth : item.auth,
      installCmd: typeof entry.installCmd === "string" ? entry.installCmd : item.installCmd,
      loginCmd: typeof entry.loginCmd === "string" ? entry.loginCmd : item.loginCmd,
      exists: installed || item.exists,
    };
    delete next.version;
    delete next.versionOk;
    if (typeof entry.version === "string") next.version = entry.version;
    if (typeof entry.versionOk === "boolean") next.versionOk = entry.versionOk;
    return next;
  });
  setEngines({ items, checking: false, error: null, checkedAt: Date.now() });
  for (const [engine, count] of modelConsumers) if (count > 0) requestModels(engine).catch(() => undefined);
}

function modelsEntry(engine: EngineId): ModelsRecord {
  return uiStore.getState().models[engine];
}

function setModels(engine: EngineId, patch: Partial<ModelsRecord>): void {
  uiStore.setSlice("models", (models) => ({ [engine]: { ...models[engine], ...patch } }));
}

function itemOf(engine: EngineId): EngineItem | null {
  return engineItems().find((item) => item.name === ENGINE_CLI_NAMES[engine]) ?? null;
}

/** Whether the engine can list its models: installed and not logged out. */
export function engineUsableForModels(engine: EngineId): boolean {
  const item = itemOf(engine);
  return !!item && item.installed && item.auth !== "desconectado";
}

/** Asks the core for the engine's models, unless the list of its current path is already known. */
export async function requestModels(engine: EngineId): Promise<void> {
  if (!engineUsableForModels(engine)) return;
  const path = itemOf(engine)?.path ?? "";
  const entry = modelsEntry(engine);
  if (entry.enginePath === path && (entry.status === "ok" || entry.status === "unsupported")) return;
  setModels(engine, { models: [], status: "loading", reason: null, enginePath: path });
  try {
    await coreRequest({ type: "models.list", engine, enginePath: path, pathEnv: uiStore.getState().engines.path ?? "" });
  } catch (error) {
    if (modelsEntry(engine).status === "loading") {
      setModels(engine, { status: "error", reason: translate("models.request.failed", { message: errorText(error) }) });
    }
  }
}

function modelIds(entry: ModelsRecord): string[] {
  return (entry.models as Array<{ id?: unknown }>).map((model) => model.id).filter((id): id is string => typeof id === "string");
}

/** Whether a chosen model fell out of a known, non-empty list. */
function stale(entry: ModelsRecord, model: string | null | undefined): model is string {
  if (!model || entry.status !== "ok" || entry.models.length === 0) return false;
  return !modelIds(entry).includes(model);
}

/** Clears the default and next-session choices that the engine's list no longer offers, with a warning each. */
export function dropStaleModelChoices(engine: EngineId): void {
  const entry = modelsEntry(engine);
  const warnings = [...entry.warnings];
  if (stale(entry, entry.defaultModel)) {
    warnings.push(entry.defaultModel);
    setModels(engine, { defaultModel: null });
    writePreference(`engines.${ENGINE_CLI_NAMES[engine]}.default_model`, null).catch(() => undefined);
  }
  const next = uiStore.getState().ui.nextSessionModels[engine];
  if (stale(entry, next)) {
    warnings.push(next);
    const { [engine]: _dropped, ...rest } = uiStore.getState().ui.nextSessionModels;
    uiStore.setSlice("ui", { nextSessionModels: rest });
  }
  if (warnings.length !== entry.warnings.length) setModels(engine, { warnings });
}

interface ModelsListEvent {
  engine?: unknown;
  enginePath?: unknown;
  status?: unknown;
  models?: unknown;
  reason?: unknown;
}

/** Takes the core's `models.list` when it is for the engine's current path. */
export function applyModelsList(event: ModelsListEvent): void {
  const engine = event.engine as EngineId;
  if (!UI_ENGINE_IDS.includes(engine)) return;
  const path = itemOf(engine)?.path ?? "";
  if (event.enginePath !== path) return;
  const status = typeof event.status === "string" ? event.status : "error";
  setModels(engine, {
    models: status === "ok" && Array.isArray(event.models) ? event.models : [],
    status,
    reason: typeof event.reason === "string" ? event.reason : null,
    enginePath: path,
  });
  dropStaleModelChoices(engine);
}

const defaultLoads = new Map<EngineId, Promise<void>>();

/** Reads the engine's default model once at a time; a second caller joins the running read. */
export function loadDefaultModel(engine: EngineId): Promise<void> {
  const running = defaultLoads.get(engine);
  if (running) return running;
  setModels(engine, { defaultState: "loading" });
  const load = readPreference(`engines.${ENGINE_CLI_NAMES[engine]}.default_model`)
    .then(
      (value) => {
        const model = typeof value === "string" && value.trim() !== "" ? value : null;
        setModels(engine, { defaultModel: model, defaultState: "ready" });
        dropStaleModelChoices(engine);
      },
      () => setModels(engine, { defaultState: "idle" }),
    )
    .finally(() => defaultLoads.delete(engine));
  defaultLoads.set(engine, load);
  return load;
}

/** Counts a mounted consumer of the engine's models; answers the function that uncounts it. */
export function holdEngineModels(engine: EngineId): () => void {
  modelConsumers.set(engine, (modelConsumers.get(engine) ?? 0) + 1);
  loadDefaultModel(engine).catch(() => undefined);
  requestModels(engine).catch(() => undefined);
  return () => modelConsumers.set(engine, Math.max(0, (modelConsumers.get(engine) ?? 1) - 1));
}

/** The model of the engine's next session: the choice for it, else the default; dropped when unlisted. */
export function modelForNextSession(engine: EngineId): string | null {
  const state = uiStore.getState();
  const entry = state.models[engine];
  if (entry.status === "unsupported") return null;
  const choices = state.ui.nextSessionModels;
  const model = engine in choices ? choices[engine] : entry.defaultModel;
  if (!model) return null;
  return stale(entry, model) ? null : model;
}

const BUILD_ENGINES: readonly string[] = UI_ENGINE_IDS;
let buildEngineLoad: Promise<void> | null = null;

/** Reads the build screen's default assistant once at a time; anything but the three ids counts as none. */
export function loadDefaultBuildEngine(): Promise<void> {
  if (buildEngineLoad) return buildEngineLoad;
  const defaults = () => uiStore.getState().engines.defaultBuild;
  setEngines({ defaultBuild: { ...defaults(), state: "loading" } });
  buildEngineLoad = readPreference("construir.default_engine")
    .then(
      (value) => (typeof value === "string" && BUILD_ENGINES.includes(value) ? value : null),
      () => null,
    )
    .then((engine) => setEngines({ defaultBuild: { ...defaults(), engine, state: "ready" } }))
    .finally(() => {
      buildEngineLoad = null;
    });
  return buildEngineLoad;
}

/** The engine step of the core dispatcher: `engines.status`, `models.list` and engine errors. */
export function applyEngineEvent(event: CoreEvent): void {
  if (event.type === "engines.status") applyEngineStatus(Array.isArray(event.engines) ? event.engines : []);
  else if (event.type === "models.list") applyModelsList(event as ModelsListEvent);
  else if (event.type === "error" && event.context === "engines") {
    setEngines({ checking: false, error: translate("engines.error", { message: String(event.message ?? "") }) });
  }
}
