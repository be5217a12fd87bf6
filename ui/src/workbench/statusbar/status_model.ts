// What the status bar shows of the assistants: each engine's tone and label, and one plain
// readiness state of the engine that new conversations use.
import {
  UI_ENGINE_IDS,
  conversationEngine,
  engineRecord,
  recordOf,
  sessionEngineBlocker,
  type EngineId,
  type EngineRecord,
} from "../../engines/engine_readiness";
import type { StoreState } from "../../base/store_state";
import type { Tone } from "../../base/theme/tone";

export interface EngineStatus {
  engine: EngineId;
  tone: Tone;
  /** Catalogue key of the label. */
  labelKey: string;
}

export function engineStatus(record: EngineRecord | null, checking: boolean): Omit<EngineStatus, "engine"> {
  const pending = checking ? "engines.status.verificando" : "engines.status.desconhecido";
  if (!record) return { tone: "neutral", labelKey: pending };
  if (!record.installed) {
    return checking
      ? { tone: "neutral", labelKey: "engines.status.verificando" }
      : { tone: "warning", labelKey: "engines.status.naoInstalado" };
  }
  if (record.auth === "conectado") return { tone: "success", labelKey: "engines.status.ready" };
  if (record.auth === "desconectado") return { tone: "warning", labelKey: "engines.status.desconectado" };
  return { tone: "neutral", labelKey: pending };
}

export function engineStatusList(items: readonly unknown[], checking: boolean): EngineStatus[] {
  return UI_ENGINE_IDS.map((engine) => ({ engine, ...engineStatus(recordOf(items, engine), checking) }));
}

export type AiState = "ready" | "problem" | "checking";

/** The AI readiness as one text key ("ready:claude", "problem:codex:reason"), cheap to select. */
export function aiStatusKey(state: StoreState): string {
  const engine = conversationEngine(state);
  const record = engineRecord(state, engine);
  if (!record || state.engines.checking) return `checking:${engine}`;
  const blocker = sessionEngineBlocker(record);
  return blocker ? `problem:${engine}:${blocker}` : `ready:${engine}`;
}
