// The engine store's writing side: API keys in the system keyring, login in the terminal panel,
// default models and the default assistant of the build screen.
import { errorText, invokeCommand } from "../base/adapter";
import { uiStore } from "../base/store";
import type { ModelsRecord } from "../base/store_state";
import { translate } from "../base/translate";
import { queueTerminalRequest } from "../terminal";
import { ENGINE_CLI_NAMES, UI_ENGINE_IDS, type EngineId } from "./engine_readiness";
import { engineItems, type EngineItem } from "./engine_store";

export const ENGINE_LABELS: Readonly<Record<string, string>> = {
  claude: "Claude Code (claude)",
  codex: "Codex (codex)",
  agent: "Cursor Agent (agent)",
};

/** The keyring account and the environment variable of each executable's API key. */
export const ENGINE_KEY_ACCOUNTS: Readonly<Record<string, { account: string; variable: string }>> = {
  claude: { account: "anthropic-api-key", variable: "ANTHROPIC_API_KEY" },
  codex: { account: "openai-api-key", variable: "OPENAI_API_KEY" },
  agent: { account: "cursor-api-key", variable: "CURSOR_API_KEY" },
};

export const CLAUDE_UPDATE_COMMAND = "npm install -g @anthropic-ai/claude-code@latest";
export const DEFAULT_BUILD_ENGINE: EngineId = "codex";

/** The interface id of an executable name. */
export function engineIdOf(name: string): EngineId | null {
  return UI_ENGINE_IDS.find((id) => ENGINE_CLI_NAMES[id] === name) ?? null;
}

function patchItem(name: string, patch: Partial<EngineItem>): void {
  uiStore.setSlice("engines", { items: engineItems().map((item) => (item.name === name ? { ...item, ...patch } : item)) });
}

function hasAnswer(answer: unknown): boolean | null {
  const has = (answer as { has?: unknown } | null)?.has;
  return typeof has === "boolean" ? has : null;
}

/** Asks the keyring whether each engine's API key is stored; a failed question counts as none. */
export async function refreshKeySaved(): Promise<void> {
  const names = Object.keys(ENGINE_KEY_ACCOUNTS);
  const answers = await Promise.all(
    names.map((name) =>
      invokeCommand("secret_has", { account: ENGINE_KEY_ACCOUNTS[name].account }).then(hasAnswer, () => false),
    ),
  );
  const saved = new Map(names.map((name, index) => [name, answers[index] === true]));
  uiStore.setSlice("engines", {
    items: engineItems().map((item) => ({ ...item, keySaved: saved.get(item.name) ?? item.keySaved })),
  });
}

/**
 * Stores an engine's API key in the keyring (an empty value deletes it). The value goes only to
 * the command: it is never kept, logged or shown; only whether a key is stored comes back.
 */
export async function saveApiKey(name: string, value: string): Promise<void> {
  const key = ENGINE_KEY_ACCOUNTS[name];
  if (!key) throw new Error(`engine desconhecida: ${name}`);
  const answer = await invokeCommand("secret_set", { account: key.account, value });
  patchItem(name, { keySaved: hasAnswer(answer) ?? value !== "" });
}

/** Queues the engine's login command as a visible terminal tab; the caller reveals the panel. */
export function runEngineLogin(name: string): void {
  const item = engineItems().find((candidate) => candidate.name === name);
  if (!item) return;
  queueTerminalRequest(item.loginCmd, ENGINE_LABELS[name] ?? name, name);
}

/** Queues the engine's install command as a visible terminal tab, without an engine. */
export function runEngineInstall(item: EngineItem): void {
  queueTerminalRequest(item.installCmd, translate("engines.guide.terminalTitle", { name: item.name }));
}

function setModels(engine: EngineId, patch: Partial<ModelsRecord>): void {
  uiStore.setSlice("models", (models) => ({ [engine]: { ...models[engine], ...patch } }));
}

/** Stores the engine's default model (null: the engine's own); a failed write puts the previous one back. */
export async function saveDefaultModel(engine: EngineId, model: string | null): Promise<void> {
  const entry = uiStore.getState().models[engine];
  if (entry.status === "unsupported") return;
  const previous = entry.defaultModel;
  setModels(engine, { defaultModel: model, defaultState: "ready", saveError: null });
  try {
    await invokeCommand("prefs_set", { key: `engines.${ENGINE_CLI_NAMES[engine]}.default_model`, value: model });
  } catch (error) {
    if (uiStore.getState().models[engine].defaultModel !== model) return;
    setModels(engine, { defaultModel: previous, saveError: translate("models.default.saveFailed", { message: errorText(error) }) });
  }
}

/** Drops a model warning once the user closed it. */
export function dismissModelWarning(engine: EngineId, model: string): void {
  setModels(engine, { warnings: uiStore.getState().models[engine].warnings.filter((warning) => warning !== model) });
}

function buildEngineOf(value: unknown): EngineId | null {
  return typeof value === "string" && (UI_ENGINE_IDS as readonly string[]).includes(value) ? (value as EngineId) : null;
}

/** The build screen's assistant: the stored default, else codex. */
export function effectiveBuildEngine(stored: string | null): EngineId {
  return buildEngineOf(stored) ?? DEFAULT_BUILD_ENGINE;
}

interface BuildForm {
  engine?: unknown;
  engineManual?: unknown;
  model?: unknown;
}

/**
 * Applies a default build assistant (anything but the three ids counts as none); a build form
 * whose assistant was not chosen by hand follows it and forgets its model.
 */
export function applyDefaultBuildEngine(value: unknown): void {
  const engine = buildEngineOf(value);
  uiStore.setSlice("engines", (engines) => ({ defaultBuild: { ...engines.defaultBuild, engine, state: "ready" } }));
  const form = uiStore.getState().run.form as BuildForm | null;
  const target = effectiveBuildEngine(engine);
  if (!form || form.engineManual === true || form.engine === target || !("engine" in form)) return;
  uiStore.setSlice("run", (run) => ({ form: { ...run.form, engine: target, model: null } }));
}

/** Stores the default build assistant; a failed write puts the previous one back when still current. */
export async function saveDefaultBuildEngine(value: string): Promise<void> {
  const engine = buildEngineOf(value);
  if (!engine) return;
  const previous = uiStore.getState().engines.defaultBuild.engine;
  applyDefaultBuildEngine(engine);
  uiStore.setSlice("engines", (engines) => ({ defaultBuild: { ...engines.defaultBuild, saveError: null } }));
  try {
    await invokeCommand("prefs_set", { key: "construir.default_engine", value: engine });
  } catch (error) {
    if (uiStore.getState().engines.defaultBuild.engine !== engine) return;
    applyDefaultBuildEngine(previous);
    uiStore.setSlice("engines", (engines) => ({
      defaultBuild: { ...engines.defaultBuild, saveError: translate("engines.defaultBuild.saveFailed", { message: errorText(error) }) },
    }));
  }
}

/** Another window changed the engine's default model: a text becomes the default, anything else none. */
export function applyDefaultModelChange(engine: EngineId, value: unknown): void {
  setModels(engine, { defaultModel: typeof value === "string" && value.trim() !== "" ? value : null, defaultState: "ready" });
}
