import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { holdInitWatch } from "../../home/base/init_watch";
import { coreHost, PROJECT, requestsOf, started } from "../../test/core_events";
import { settle, type FakeShell } from "../../test/fake_shell";
import { uiStore } from "../store";
import { coreRequest, requestRunSnapshot, subscribeCore } from "./core_client";
import { dispatchCoreEvent } from "./core_dispatch";
import { installCoreHook } from "./core_hooks";

let fake: FakeShell;
const removers: Array<() => void> = [];

describe("core client", () => {
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost();
  });
  afterEach(() => {
    for (const remove of removers.splice(0)) remove();
    vi.useRealTimers();
  });

  it("a snapshot of another run is ignored and the wait goes on to the matching one", async () => {
    const answer = requestRunSnapshot(PROJECT, "r2");
    await settle();
    fake.emit("main", "core://event", { type: "run.snapshot", project: PROJECT, runId: "r1" });
    fake.emit("main", "core://event", { type: "run.snapshot", project: PROJECT, runId: "r2", matched: true });
    await expect(answer).resolves.toMatchObject({ runId: "r2" });
    expect(fake.listenerCount("core://event")).toBe(0);
  });

  it("a snapshot without answer rejects with run.snapshot timeout after 3000 ms", async () => {
    vi.useFakeTimers();
    const answer = requestRunSnapshot(PROJECT, "r1");
    const outcome = expect(answer).rejects.toThrow("run.snapshot timeout");
    await vi.advanceTimersByTimeAsync(2999);
    expect(fake.listenerCount("core://event")).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
    expect(fake.listenerCount("core://event")).toBe(0);
  });

  it("a refused snapshot request rejects with its error", async () => {
    fake.fail("core_request", "núcleo parado");
    await expect(requestRunSnapshot(PROJECT, "r1")).rejects.toBe("núcleo parado");
  });

  it("core://down while restarting, then core.ready: down is null again and watched bases are asked again", async () => {
    const stop = subscribeCore();
    removers.push(stop, holdInitWatch("/base-a"));
    await settle();
    fake.emit("main", "core://down", { code: 9, restarting: true, restarts: 1 });
    expect(uiStore.getState().core).toMatchObject({ ready: false, down: { code: 9, restarting: true, restarts: 1 } });
    fake.emit("main", "core://event", { type: "core.ready", harnessVersion: "1.2.3" });
    expect(uiStore.getState().core).toMatchObject({ ready: true, down: null, harnessVersion: "1.2.3" });
    fake.emit("main", "core://event", { type: "core.ready" });
    await settle();
    expect(requestsOf(fake, "init.watch").map((payload) => payload.project)).toEqual(["/base-a", "/base-a"]);
  });

  it("core://down of a core that another process's update left without its program: down says so", async () => {
    const stop = subscribeCore();
    removers.push(stop);
    await settle();
    fake.emit("main", "core://down", { code: null, restarting: false, restarts: 1, updated: true });
    expect(uiStore.getState().core.down).toEqual({ code: null, restarting: false, restarts: 1, updated: true });
    fake.emit("main", "core://down", { code: 9, restarting: true, restarts: 2, updated: "yes" });
    expect(uiStore.getState().core.down).toEqual({ code: 9, restarting: true, restarts: 2, updated: false });
  });

  it("core://input tells whether the core takes its input; a core that goes down takes none to wait for", async () => {
    const stop = subscribeCore();
    removers.push(stop);
    await settle();
    expect(uiStore.getState().core.notTaking).toBe(false);
    fake.emit("main", "core://input", { taking: false });
    expect(uiStore.getState().core.notTaking).toBe(true);
    fake.emit("main", "core://input", { taking: true });
    expect(uiStore.getState().core.notTaking).toBe(false);
    fake.emit("main", "core://input", { taking: false });
    fake.emit("main", "core://down", { code: 9, restarting: true, restarts: 1 });
    expect(uiStore.getState().core.notTaking).toBe(false);
  });

  it("a subscription stopped before its listeners registered never receives", async () => {
    fake.holdListens();
    const stop = subscribeCore();
    stop();
    fake.completeListens();
    await settle();
    expect(fake.listenerCount("core://event") + fake.listenerCount("core://down") + fake.listenerCount("core://input")).toBe(0);
  });

  it("session.end refused by the backend: the user's end was already told, the promise rejects", async () => {
    const ended: unknown[] = [];
    removers.push(installCoreHook("userEndedSession", (project, sessionId) => ended.push([project, sessionId])));
    fake.fail("core_request", "sessão desconhecida");
    await expect(coreRequest({ type: "session.end", project: PROJECT, sessionId: "s1" })).rejects.toBe("sessão desconhecida");
    expect(ended).toEqual([[PROJECT, "s1"]]);
  });

  it("steps run in order: a throwing ignored step changes nothing, another one stops the rest and is logged", async () => {
    const order: string[] = [];
    removers.push(
      installCoreHook("runEvent", () => order.push("run")),
      installCoreHook("worktreeExecution", () => order.push("worktrees")),
      installCoreHook("newCard", () => {
        order.push("newCard");
        throw new Error("cartão");
      }),
      installCoreHook("notifyEvent", () => order.push("notifications")),
    );
    dispatchCoreEvent(started("ordem"));
    expect(order).toEqual(["run", "worktrees", "newCard", "notifications"]);
    expect(uiStore.getState().session.appSessionId).toBe("ordem");
    removers.push(
      installCoreHook("worktreeExecution", () => {
        throw new Error("quebrou");
      }),
    );
    order.length = 0;
    dispatchCoreEvent(started("ordem-2", { session_id: "outra" }));
    await settle(10);
    expect(order).toEqual(["run"]);
    expect(fake.callsOf("history_record_session")).toHaveLength(1);
    expect(fake.callsOf("gui_log").map((call) => (call.args as { message: string }).message)).toEqual([
      "evento do núcleo: a etapa worktrees falhou em session.started: Error: quebrou",
    ]);
  });

  it("init.status and project.stack reach only the current project", () => {
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } });
    dispatchCoreEvent({ type: "init.status", project: "/outro", steps: [] });
    expect(uiStore.getState().project.initSteps).toBeNull();
    dispatchCoreEvent({ type: "init.status", project: PROJECT, steps: [{ id: "user-stories" }] });
    dispatchCoreEvent({ type: "project.stack", project: PROJECT, testCmd: "npm test", rule: { marker: "package.json" } });
    expect(uiStore.getState().project).toMatchObject({
      initSteps: [{ id: "user-stories" }],
      testCmd: "npm test",
      stackRule: { marker: "package.json" },
    });
  });
});
