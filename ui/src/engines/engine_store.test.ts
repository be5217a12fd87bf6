import { beforeEach, describe, expect, it } from "vitest";
import { dispatchCoreEvent } from "../base/core/core_dispatch";
import { uiStore } from "../base/store";
import { coreHost, requestsOf } from "../test/core_events";
import { settle, type FakeShell } from "../test/fake_shell";
import { engineItems, loadDefaultBuildEngine, loadDefaultModel, mergeEnginesReport, resolveEngines } from "./engine_store";

let fake: FakeShell;

const claude = (extra: Record<string, unknown> = {}) => ({
  name: "claude",
  path: "/bin/claude",
  origin: "PATH",
  installed: true,
  auth: "conectado",
  installCmd: "i",
  loginCmd: "l",
  ...extra,
});

describe("engine store", () => {
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost();
  });

  it("resolves the executables, asks the core and takes its answer; a later answer without version drops it", async () => {
    fake.answer("engines_resolve", { engines: [{ name: "claude", path: "/bin/claude", origin: "PATH", exists: true }], path: "/bin", os: "linux" });
    await resolveEngines();
    expect(requestsOf(fake, "engines.check")[0].engines).toEqual([
      { name: "claude", path: "/bin/claude", origin: "PATH" },
      { name: "codex", path: null, origin: "none" },
      { name: "agent", path: null, origin: "none" },
    ]);
    expect(uiStore.getState().engines).toMatchObject({ checking: true, path: "/bin", os: "linux" });
    dispatchCoreEvent({ type: "engines.status", engines: [claude({ version: "2.2.0", versionOk: true })] });
    expect(engineItems()[0]).toMatchObject({ installed: true, version: "2.2.0", exists: true });
    expect(uiStore.getState().engines.checking).toBe(false);
    dispatchCoreEvent({ type: "engines.status", engines: [claude()] });
    expect(engineItems()[0]).not.toHaveProperty("version");
  });

  it("a report whose file is gone makes an installed engine not installed until the core says otherwise", () => {
    dispatchCoreEvent({ type: "engines.status", engines: [claude()] });
    mergeEnginesReport({ engines: [{ name: "claude", path: "/bin/claude", origin: "PATH", exists: false }] });
    expect(engineItems()[0]).toMatchObject({ installed: false, exists: false });
  });

  it("a failed resolve and an engines error show the error text", async () => {
    fake.fail("engines_resolve", "sem shell");
    await resolveEngines();
    expect(uiStore.getState().engines).toMatchObject({ checking: false, error: "Falha ao verificar as engines: sem shell" });
    dispatchCoreEvent({ type: "error", context: "engines", message: "caiu" });
    expect(uiStore.getState().engines.error).toBe("Falha ao verificar as engines: caiu");
  });

  it("models of another path are ignored; a default that left a non-empty list is warned and cleared", async () => {
    dispatchCoreEvent({ type: "engines.status", engines: [claude()] });
    fake.answer("prefs_get", "velho");
    await loadDefaultModel("claude");
    dispatchCoreEvent({ type: "models.list", engine: "claude", enginePath: "/outro/claude", status: "ok", models: [{ id: "novo" }] });
    expect(uiStore.getState().models.claude.defaultModel).toBe("velho");
    dispatchCoreEvent({ type: "models.list", engine: "claude", enginePath: "/bin/claude", status: "ok", models: [] });
    expect(uiStore.getState().models.claude).toMatchObject({ defaultModel: "velho", warnings: [] });
    dispatchCoreEvent({ type: "models.list", engine: "claude", enginePath: "/bin/claude", status: "ok", models: [{ id: "novo" }] });
    await settle();
    expect(uiStore.getState().models.claude).toMatchObject({ defaultModel: null, warnings: ["velho"] });
    expect(fake.callsOf("prefs_set").map((call) => call.args)).toEqual([{ key: "engines.claude.default_model", value: null }]);
  });

  it.each([
    { stored: "agent", engine: null },
    { stored: "cursor", engine: "cursor" },
  ])("a stored build engine $stored reads as $engine", async ({ stored, engine }) => {
    fake.answer("prefs_get", stored);
    await loadDefaultBuildEngine();
    expect(uiStore.getState().engines.defaultBuild).toMatchObject({ engine, state: "ready" });
  });
});
