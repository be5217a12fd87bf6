import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { uiStore } from "../base/store";
import { coreHost, PROJECT, requestsOf } from "../test/core_events";
import { settle, type FakeShell } from "../test/fake_shell";
import { cancelRun, runCancelBlockedReason, runStartBlockedReason, startRun } from "./run_actions";
import { pollRunLock, RUN_LOCK_POLL_MS, startRunLockPoll } from "./run_lock_poll";
import { dispatchRunEvent, flushRunLog, RUN_LOG_LIMIT } from "./run_model";
import { updateRunForm } from "./run_form";
import type { EngineId } from "../engines/engine_readiness";

const WORKTREE = "/home/ana/loja-wt";
const runEvent = (type: string, extra: Record<string, unknown> = {}) => ({ type, project: PROJECT, ...extra });
const logLine = (n: number, project = PROJECT) => ({ type: "run.log", project, line: `linha ${n}` });
const usableCodex = () =>
  uiStore.setSlice("engines", { items: [{ name: "codex", installed: true, auth: "ok" }], defaultBuild: { engine: "codex", state: "ready", saveError: null } });

let host: FakeShell;
beforeEach(() => {
  uiStore.reset();
  host = coreHost();
  uiStore.setSlice("project", { current: { path: PROJECT, name: "loja" } as never });
  usableCodex();
});
afterEach(() => vi.useRealTimers());

describe("run reducer sequences", () => {
  it("a backend refusal ends starting and keeps the reason; no run follows", async () => {
    expect(await startRun()).toBe(true);
    expect(uiStore.getState().run.starting).toBe(true);
    dispatchRunEvent(runEvent("run.blocked", { reason: "o terminal já está construindo" }));
    expect(uiStore.getState().run).toMatchObject({ starting: false, active: false, blocked: { reason: "o terminal já está construindo" } });
  });

  it("a runner error while starting becomes the refusal", async () => {
    await startRun();
    dispatchRunEvent({ type: "error", context: "runner", message: "script ausente" });
    expect(uiStore.getState().run).toMatchObject({ starting: false, blocked: { reason: "script ausente" } });
  });

  it("started → state → 6,000 logs → finished keeps the newest 5,000 in order across flushes", () => {
    dispatchRunEvent(runEvent("run.started", { run: "r1", startedAt: "2026-01-01T00:00:00Z" }));
    dispatchRunEvent(runEvent("run.state", { merged: { phases: [] } }));
    for (let n = 1; n <= 2500; n++) dispatchRunEvent(logLine(n));
    expect(uiStore.getState().run.log).toHaveLength(0);
    flushRunLog();
    for (let n = 2501; n <= 6000; n++) dispatchRunEvent(logLine(n));
    dispatchRunEvent(runEvent("run.finished", { run: "r1", status: "finished" }));
    const { run } = uiStore.getState();
    expect(run).toMatchObject({ active: false, starting: false, finished: { run: "r1" }, state: { merged: { phases: [] } } });
    expect(run.log).toHaveLength(RUN_LOG_LIMIT);
    expect((run.log[0] as { line: string }).line).toBe("linha 1001");
    expect((run.log[RUN_LOG_LIMIT - 1] as { line: string }).line).toBe("linha 6000");
    expect(run.log.every((event, i) => (event as { line: string }).line === `linha ${1001 + i}`)).toBe(true);
  });

  it("a worktree run that is not displayed leaves the displayed log alone", () => {
    uiStore.setSlice("executions", { entries: { [WORKTREE]: { mainProject: PROJECT } }, displayedRun: null });
    dispatchRunEvent(logLine(1));
    dispatchRunEvent(logLine(2, WORKTREE));
    dispatchRunEvent(runEvent("run.started", { project: WORKTREE, run: "wt" }));
    flushRunLog();
    const state = uiStore.getState();
    expect(state.run.log).toEqual([logLine(1)]);
    expect(state.run.active).toBe(false);
    expect((state.executions.entries[WORKTREE] as { run: { log: unknown[]; active: boolean } }).run).toMatchObject({ log: [logLine(2, WORKTREE)], active: true });
  });
});

describe("start and cancel", () => {
  it.each([
    { name: "a terminal's lock blocks", origin: "cli", blocked: "o terminal está construindo" },
    { name: "this program's own lock does not", origin: "gui", blocked: null },
  ])("$name", ({ origin, blocked }) => {
    uiStore.setSlice("run", { externalLock: { runId: "x", origin, reason: "o terminal está construindo", project: PROJECT } });
    expect(runStartBlockedReason(uiStore.getState())).toBe(blocked);
  });

  it.each([
    { name: "no record of the engine", engine: "codex", items: [], reason: "requer codex instalado" },
    { name: "not installed", engine: "codex", items: [{ name: "codex", installed: false, auth: "desconhecido" }], reason: "requer codex instalado" },
    { name: "logged out", engine: "codex", items: [{ name: "codex", installed: true, auth: "desconectado" }], reason: "requer login no codex" },
    { name: "cursor by its executable", engine: "cursor", items: [{ name: "agent", installed: true, auth: "desconectado" }], reason: "requer login no agent" },
    {
      name: "a version too old",
      engine: "claude",
      items: [{ name: "claude", installed: true, auth: "conectado", version: "2.0.1", versionOk: false }],
      reason: "versão 2.1.333 ou superior necessária (encontrado 2.0.1)",
    },
    { name: "an unknown login state", engine: "codex", items: [{ name: "codex", installed: true, auth: "desconhecido" }], reason: null },
  ])("the engine blocks the start: $name", ({ engine, items, reason }) => {
    uiStore.setSlice("engines", { items });
    updateRunForm({ engine: engine as EngineId });
    expect(runStartBlockedReason(uiStore.getState())).toBe(reason);
  });

  it("an active run blocks the start; cancelling shows, then the finished run has nothing to stop", async () => {
    dispatchRunEvent(runEvent("run.started", { run: "r1" }));
    expect(runStartBlockedReason(uiStore.getState())).toBe("já existe uma construção em andamento neste projeto; cancele-a ou aguarde o fim");
    await cancelRun();
    expect(requestsOf(host, "run.cancel")).toEqual([{ type: "run.cancel", project: PROJECT }]);
    expect(runCancelBlockedReason(uiStore.getState())).toBe("cancelando…");
    dispatchRunEvent(runEvent("run.finished", { run: "r1", status: "cancelado" }));
    expect(runCancelBlockedReason(uiStore.getState())).toBe("nenhuma execução em andamento");
  });

  it("a refused cancel clears cancelling and keeps the error", async () => {
    dispatchRunEvent(runEvent("run.started", { run: "r1" }));
    host.fail("core_request", "o núcleo não responde");
    await cancelRun();
    expect(uiStore.getState().run).toMatchObject({ cancelling: false, cancelError: "o núcleo não responde", active: true });
    expect(runCancelBlockedReason(uiStore.getState())).toBeNull();
  });

  it("a refused start request shows its reason", async () => {
    host.fail("core_request", "núcleo fora do ar");
    expect(await startRun()).toBe(false);
    expect(uiStore.getState().run).toMatchObject({ starting: false, blocked: { reason: "núcleo fora do ar" } });
  });
});

describe("pollRunLock", () => {
  const lock = { runId: "x", origin: "cli", reason: "terminal" };

  it("drops a late answer when the run became busy meanwhile", async () => {
    const [answer] = [host.defer("run_lock_get")];
    const poll = pollRunLock();
    dispatchRunEvent(runEvent("run.started", { run: "r1" }));
    answer[0].resolve(lock);
    await poll;
    expect(uiStore.getState().run.externalLock).toBeNull();
  });

  it("writes a changed answer once, then neither rewrites it nor calls while busy", async () => {
    vi.useFakeTimers();
    host.answer("run_lock_get", lock);
    const stop = startRunLockPoll();
    await vi.advanceTimersByTimeAsync(0);
    const stored = uiStore.getState().run.externalLock;
    expect(stored).toEqual({ ...lock, project: PROJECT });
    await vi.advanceTimersByTimeAsync(RUN_LOCK_POLL_MS);
    expect(uiStore.getState().run.externalLock).toBe(stored);
    const calls = host.callsOf("run_lock_get").length;
    dispatchRunEvent(runEvent("run.started", { run: "r1" }));
    await vi.advanceTimersByTimeAsync(RUN_LOCK_POLL_MS * 2);
    expect(host.callsOf("run_lock_get")).toHaveLength(calls);
    expect(uiStore.getState().run.externalLock).toBeNull();
    stop();
    await settle();
  });
});
