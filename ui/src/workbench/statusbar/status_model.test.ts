import { describe, expect, it } from "vitest";
import { initialStoreState } from "../initial_state";
import { aiStatusKey, engineStatus } from "./status_model";

describe("engine status", () => {
  it.each<[string, object | null, boolean, string, string]>([
    ["no record while checking", null, true, "neutral", "engines.status.verificando"],
    ["no record", null, false, "neutral", "engines.status.desconhecido"],
    ["connected", { installed: true, auth: "conectado" }, false, "success", "engines.status.ready"],
    ["disconnected", { installed: true, auth: "desconectado" }, true, "warning", "engines.status.desconectado"],
    ["another auth state while checking", { installed: true, auth: "?" }, true, "neutral", "engines.status.verificando"],
    ["another auth state", { installed: true, auth: "?" }, false, "neutral", "engines.status.desconhecido"],
    ["not installed while checking", { installed: false }, true, "neutral", "engines.status.verificando"],
    ["not installed", { installed: false }, false, "warning", "engines.status.naoInstalado"],
  ])("%s", (_name, record, checking, tone, labelKey) =>
    expect(engineStatus(record as never, checking)).toEqual({ tone, labelKey }));
});

describe("AI readiness", () => {
  const state = (items: object[], extra: { checking?: boolean; sessionEngine?: string } = {}) => {
    const s = initialStoreState();
    s.engines.items = items;
    s.engines.checking = extra.checking ?? false;
    s.ui.sessionEngine = extra.sessionEngine ?? null;
    return s;
  };
  const ready = { installed: true, auth: "conectado" };

  it.each<[string, ReturnType<typeof state>, string]>([
    ["no records yet", state([]), "checking:claude"],
    ["the chosen engine when it can run", state([{ name: "codex", ...ready }, { name: "claude", ...ready }], { sessionEngine: "codex" }), "ready:codex"],
    ["the first usable engine otherwise; cursor is the agent executable", state([{ name: "agent", ...ready }], { sessionEngine: "codex" }), "ready:cursor"],
    ["claude with a problem when nothing runs", state([{ name: "claude", installed: true, auth: "desconectado" }]), "problem:claude:sem autenticação"],
    ["an old claude", state([{ name: "claude", ...ready, versionOk: false, version: "2.1.0" }]), "problem:claude:versão 2.1.333 ou superior necessária (encontrado 2.1.0)"],
    ["checking wins over a ready engine", state([{ name: "claude", ...ready }], { checking: true }), "checking:claude"],
  ])("%s", (_name, s, key) => expect(aiStatusKey(s)).toBe(key));
});
