import { beforeEach, describe, expect, it } from "vitest";
import { dispatchCoreEvent } from "../base/core/core_dispatch";
import { uiStore } from "../base/store";
import { coreHost } from "../test/core_events";
import type { FakeShell } from "../test/fake_shell";
import { conversationEngine, engineBlocker, engineRecord, sessionEngineBlocker } from "./engine_readiness";
import {
  applyDefaultBuildEngine,
  dismissModelWarning,
  effectiveBuildEngine,
  refreshKeySaved,
  runEngineLogin,
  saveApiKey,
  saveDefaultBuildEngine,
} from "./engine_settings";
import { engineItems, setManualPath } from "./engine_store";

let fake: FakeShell;

const status = (name: string, extra: Record<string, unknown> = {}) => ({
  name,
  path: `/bin/${name}`,
  origin: "PATH",
  installed: true,
  auth: "conectado",
  installCmd: `npm i ${name}`,
  loginCmd: `${name} login`,
  ...extra,
});

describe("engine settings", () => {
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost();
  });

  it("asks the keyring about the three accounts at once; a failed question counts as no key", async () => {
    fake.respond("secret_has", (args) => {
      if (args.account === "openai-api-key") throw new Error("keyring trancado");
      return { account: args.account, has: args.account === "anthropic-api-key" };
    });
    await refreshKeySaved();
    expect(fake.callsOf("secret_has").map((call) => (call.args as { account: string }).account)).toEqual([
      "anthropic-api-key",
      "openai-api-key",
      "cursor-api-key",
    ]);
    expect(engineItems().map((item) => item.keySaved)).toEqual([true, false, false]);
  });

  it.each([
    { value: "", answer: { account: "cursor-api-key", has: false }, saved: false },
    { value: "sk-1", answer: { account: "cursor-api-key", has: true }, saved: true },
    { value: "sk-1", answer: null, saved: true },
  ])("saving key $value with answer $answer shows saved=$saved and keeps no value", async ({ value, answer, saved }) => {
    fake.answer("secret_set", answer);
    await saveApiKey("agent", value);
    expect(fake.callsOf("secret_set")[0].args).toEqual({ account: "cursor-api-key", value });
    expect(engineItems()[2].keySaved).toBe(saved);
    if (value !== "") expect(JSON.stringify(uiStore.getState())).not.toContain(value);
  });

  it("a manual path is trimmed, a blank one goes back to the search path", async () => {
    fake.answer("engines_set_manual_path", { engines: [], path: "/usr/bin" });
    await setManualPath("agent", "  /opt/agent  ");
    await setManualPath("agent", "   ");
    expect(fake.callsOf("engines_set_manual_path").map((call) => call.args)).toEqual([
      { name: "agent", path: "/opt/agent" },
      { name: "agent", path: null },
    ]);
  });

  it("login queues the engine's own login command as a terminal request named after it", () => {
    dispatchCoreEvent({ type: "engines.status", engines: [status("codex", { loginCmd: "codex login --device" })] });
    runEngineLogin("codex");
    expect(uiStore.getState().terminal.requests).toEqual([{ id: 1, cmd: "codex login --device", title: "Codex (codex)", engine: "codex" }]);
  });

  it.each([
    { stored: "agent", effective: "codex" },
    { stored: null, effective: "codex" },
    { stored: "claude", effective: "claude" },
  ])("a stored build engine $stored gives $effective", ({ stored, effective }) => {
    applyDefaultBuildEngine(stored);
    expect(effectiveBuildEngine(uiStore.getState().engines.defaultBuild.engine)).toBe(effective);
  });

  it("a build form follows the default unless its engine was chosen by hand", () => {
    uiStore.setSlice("run", { form: { engine: "codex", engineManual: false, model: "m" } as never });
    applyDefaultBuildEngine("cursor");
    expect(uiStore.getState().run.form).toMatchObject({ engine: "cursor", model: null });
    uiStore.setSlice("run", { form: { engine: "codex", engineManual: true, model: "m" } as never });
    applyDefaultBuildEngine("claude");
    expect(uiStore.getState().run.form).toMatchObject({ engine: "codex", model: "m" });
  });

  it("a failed save of the build engine puts the previous one back with its error", async () => {
    applyDefaultBuildEngine("claude");
    fake.fail("prefs_set", "disco cheio");
    await saveDefaultBuildEngine("cursor");
    expect(uiStore.getState().engines.defaultBuild).toMatchObject({
      engine: "claude",
      saveError: "Não foi possível gravar o assistente padrão: disco cheio",
    });
    await saveDefaultBuildEngine("agent");
    expect(fake.callsOf("prefs_set")).toHaveLength(1);
  });

  it("a next-session model that left the list is cleared with a warning; closing the warning drops it", () => {
    dispatchCoreEvent({ type: "engines.status", engines: [status("codex")] });
    uiStore.setSlice("ui", { nextSessionModels: { codex: "velho" } });
    dispatchCoreEvent({ type: "models.list", engine: "codex", enginePath: "/bin/codex", status: "ok", models: [{ id: "novo", label: "Novo" }] });
    expect(uiStore.getState().ui.nextSessionModels).toEqual({});
    expect(uiStore.getState().models.codex.warnings).toEqual(["velho"]);
    dismissModelWarning("codex", "velho");
    expect(uiStore.getState().models.codex.warnings).toEqual([]);
  });

  it("claude 2.1.0 below the minimum is blocked and new sessions fall to codex", () => {
    dispatchCoreEvent({
      type: "engines.status",
      engines: [status("claude", { version: "2.1.0", versionOk: false }), status("codex")],
    });
    const state = uiStore.getState();
    expect(sessionEngineBlocker(engineRecord(state, "claude"))).toBe("versão 2.1.333 ou superior necessária (encontrado 2.1.0)");
    expect(conversationEngine(state)).toBe("codex");
  });

  // Until a check has answered, an engine not known to be installed is being checked, not missing.
  it.each([
    ["before the first answer", { checking: false, checkedAt: null, error: null }, [], "verificando…"],
    ["while checking", { checking: true, checkedAt: null, error: null }, [], "verificando…"],
    ["checking again an engine that was missing", { checking: true, checkedAt: 1, error: null }, [status("claude", { installed: false })], "verificando…"],
    ["checking again an installed engine", { checking: true, checkedAt: 1, error: null }, [status("claude")], null],
    ["after an answer without it", { checking: false, checkedAt: 1, error: null }, [], "não instalado"],
    ["after a failed check", { checking: false, checkedAt: null, error: "falhou" }, [], "não instalado"],
  ])("claude's blocker %s", (_name, engines, items, blocker) => {
    uiStore.setSlice("engines", { ...engines, items });
    expect(engineBlocker(uiStore.getState(), "claude")).toBe(blocker);
  });
});
