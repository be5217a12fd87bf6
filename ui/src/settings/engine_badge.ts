// The badge of an engine card: its text and tone from the engine's state.
import type { EngineItem } from "../engines";
import type { Tone } from "../base/theme/tone";

export interface EngineBadge {
  key: string;
  tone: Tone;
}

export function engineBadge(item: EngineItem, checking: boolean): EngineBadge {
  if (!item.installed) {
    return checking ? { key: "engines.badge.checking", tone: "neutral" } : { key: "engines.badge.notInstalled", tone: "warning" };
  }
  if (item.auth === "conectado") return { key: "engines.badge.ready", tone: "success" };
  if (item.auth === "desconectado") return { key: "engines.badge.needsLogin", tone: "warning" };
  return { key: checking ? "engines.badge.checking" : "engines.badge.unverified", tone: "neutral" };
}

/** The technical status label shown as the badge's tooltip. */
export function engineStatusLabel(item: EngineItem, checking: boolean): string {
  if (!item.installed) return checking ? "engines.status.verificando" : "engines.status.naoInstalado";
  if (item.auth === "conectado") return "engines.status.ready";
  if (item.auth === "desconectado") return "engines.status.desconectado";
  return checking ? "engines.status.verificando" : "engines.status.desconhecido";
}
