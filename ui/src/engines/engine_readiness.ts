// Whether each assistant engine can run a session, from the engine records of the store. Records
// are keyed by executable name; the interface names the third engine "cursor", its executable is
// "agent".
import { translate } from "../base/translate";
import type { StoreState } from "../base/store_state";

export const UI_ENGINE_IDS = ["claude", "codex", "cursor"] as const;
export type EngineId = (typeof UI_ENGINE_IDS)[number];

export const ENGINE_CLI_NAMES: Readonly<Record<EngineId, string>> = { claude: "claude", codex: "codex", cursor: "agent" };
export const CLAUDE_MIN_VERSION = "2.1.333";

export interface EngineRecord {
  name: string;
  installed?: boolean;
  auth?: string;
  version?: string;
  versionOk?: boolean;
}

/** The record of an engine among the store's engine items, by its executable name. */
export function recordOf(items: readonly unknown[], id: EngineId): EngineRecord | null {
  return (items as EngineRecord[]).find((item) => item.name === ENGINE_CLI_NAMES[id]) ?? null;
}

export function engineRecord(state: StoreState, id: EngineId): EngineRecord | null {
  return recordOf(state.engines.items, id);
}

/**
 * Why the engine cannot run a session now; null when it can. While a check is under way, or before
 * the first one has answered, an engine not known to be installed is being checked, not missing.
 */
export function engineBlocker(state: StoreState, id: EngineId): string | null {
  const record = engineRecord(state, id);
  const unanswered = state.engines.checking || (state.engines.checkedAt === null && state.engines.error === null);
  if (unanswered && !record?.installed) return translate("engines.status.verificando");
  return sessionEngineBlocker(record);
}

/** Why the engine of this record cannot run a session; null when it can. */
export function sessionEngineBlocker(record: EngineRecord | null): string | null {
  if (!record || !record.installed) return translate("engines.blocker.notInstalled");
  if (record.auth === "desconectado") return translate("engines.blocker.noAuth");
  return versionBlocker(record);
}

/** What the user still has to do before the engine can work: install it, or log in to it. */
export interface EngineRequirement {
  kind: "install" | "login";
  /** Names the engine by its executable: "requer codex instalado", "requer login no codex". */
  reason: string;
}

/** The engine's missing installation or login; null when it is installed and not logged out. */
export function engineRequirement(record: EngineRecord | null, id: EngineId): EngineRequirement | null {
  const name = ENGINE_CLI_NAMES[id];
  if (!record || !record.installed) return { kind: "install", reason: translate("engines.requiresEngine", { name }) };
  if (record.auth === "desconectado") return { kind: "login", reason: translate("engines.requiresLogin", { name }) };
  return null;
}

/** Why the engine's version is too old to be used; null when it is not known to be. */
export function versionBlocker(record: EngineRecord): string | null {
  if (record.versionOk !== false) return null;
  return translate("engines.blocker.version", { minimum: CLAUDE_MIN_VERSION, found: record.version ?? "?" });
}

/** The engine of new conversations: the chosen one when usable, else the first usable, else claude. */
export function conversationEngine(state: StoreState): EngineId {
  const chosen = state.ui.sessionEngine as EngineId | null;
  if (chosen && UI_ENGINE_IDS.includes(chosen) && !engineBlocker(state, chosen)) return chosen;
  return UI_ENGINE_IDS.find((id) => !engineBlocker(state, id)) ?? "claude";
}
