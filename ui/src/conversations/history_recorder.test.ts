import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dispatchCoreEvent } from "../base/core/core_dispatch";
import { uiStore } from "../base/store";
import { coreHost, PROJECT, sessionEvent, started } from "../test/core_events";
import { settle, type FakeShell } from "../test/fake_shell";
import { useHistory } from "../history/history_cache";
import { appendedEvents } from "./session_reducer";

let fake: FakeShell;
let serial = 0;

function records(): Record<string, unknown>[] {
  return fake.callsOf("history_record_session").map((call) => (call.args as { record: Record<string, unknown> }).record);
}

function uid(name: string): string {
  serial += 1;
  return `${name}-${serial}`;
}

const runStarted = (project = PROJECT) => ({
  type: "run.started",
  project,
  run: "run-1",
  startedAt: "2026-01-02T03:04:05Z",
  options: { doc: ".spec/features/x/PHASES.md", engine: "codex" },
});
const runFinished = (project = PROJECT) => ({
  type: "run.finished",
  project,
  run: "run-1",
  status: "finished",
  endedAt: "2026-01-02T03:10:05Z",
  meta: { tokens_in: "4000", tokens_out: "15x", cost_usd: "0.15" },
});

describe("history recorder", () => {
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost();
  });
  afterEach(() => vi.useRealTimers());

  it("a result whose insert failed records a new complete row", async () => {
    const id = uid("s");
    fake.fail("history_record_session", "banco travado");
    dispatchCoreEvent(started(id));
    await settle(10);
    fake.respond("history_record_session", () => 5);
    dispatchCoreEvent(sessionEvent(id, "session.result", { session_id: `assistente-${id}`, cost_usd: 0.2, endedAt: "2026-01-02T03:05:05Z" }));
    await settle(20);
    expect(records()[1]).not.toHaveProperty("id");
    expect(records()[1]).toMatchObject({ command: "chat", costUsd: 0.2, startedAt: 1767323045, endedAt: 1767323105 });
  });

  it("a repeated start is recorded once; a new assistant id records a second row", async () => {
    const id = uid("s");
    dispatchCoreEvent(started(id));
    dispatchCoreEvent(started(id));
    await settle(10);
    expect(records()).toHaveLength(1);
    dispatchCoreEvent(started(id, { session_id: "outra" }));
    await settle(10);
    expect(records()).toHaveLength(2);
  });

  it("a result without session_id keeps the start's; a start without a readable time keeps the page's clock", async () => {
    const id = uid("s");
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-03-01T00:00:00Z"));
    dispatchCoreEvent(started(id, { startedAt: "ontem" }));
    await settle(10);
    vi.setSystemTime(new Date("2026-03-01T00:10:00Z"));
    uiStore.setSlice("tabs", (tabs) => ({ items: tabs.items.map((tab) => ({ ...tab, conversationTitle: "Título novo" })) }));
    dispatchCoreEvent(sessionEvent(id, "message.text", { text: "x" }));
    dispatchCoreEvent(sessionEvent(id, "session.result", {}));
    await settle(30);
    const [insert, retitle, result] = records();
    expect(insert.startedAt).toBe(1772323200);
    expect(retitle).toMatchObject({ title: "Título novo", startedAt: 1772323200, id: 1 });
    expect(result).toMatchObject({ sessionId: `assistente-${id}`, startedAt: 1772323200, title: "Título novo" });
  });

  it("a title of 61 characters is stored as 59 and an ellipsis; the worktree session keeps the main project", async () => {
    const id = uid("s");
    const worktree = "/dados/worktrees/abc";
    uiStore.setSlice("executions", { entries: { [worktree]: { mainProject: PROJECT } } });
    dispatchCoreEvent(started(id, { project: worktree, command: "chat" }));
    uiStore.setSlice("session", (session) => appendedEvents(session, [{ type: "user.message", text: `  \n${"a".repeat(61)}\nresto` }]));
    dispatchCoreEvent({ type: "message.text", sessionId: id, project: worktree, text: "ok" });
    await settle(20);
    expect(records()[0]).toMatchObject({ projectPath: PROJECT, worktreePath: worktree });
    expect(records()[1].title).toBe(`${"a".repeat(59)}…`);
  });

  it("a run.finished without a run.started here records nothing", async () => {
    dispatchCoreEvent(runFinished("/sem-inicio"));
    await settle(10);
    expect(fake.callsOf("history_update_run")).toHaveLength(0);
  });

  it("a run whose snapshot times out is completed with an empty phase list", async () => {
    vi.useFakeTimers();
    dispatchCoreEvent(runStarted());
    await vi.advanceTimersByTimeAsync(0);
    dispatchCoreEvent(runFinished());
    await vi.advanceTimersByTimeAsync(3000);
    const [update] = fake.callsOf("history_update_run").map((call) => call.args as { id: number; update: Record<string, unknown> });
    expect(update).toEqual({
      id: 1,
      update: { status: "finished", endedAt: 1767323405, tokensIn: 4000, tokensOut: 15, tokensCacheRead: 0, tokensCacheCreate: 0, costUsd: 0.15, phases: [] },
    });
  });

  it("the snapshot's phases keep their well-typed fields; a refused update is sent again without them", async () => {
    dispatchCoreEvent(runStarted());
    await settle(10);
    let calls = 0;
    fake.respond("history_update_run", (args) => {
      calls += 1;
      if ("phases" in (args.update as object)) throw "model inválido";
      return null;
    });
    dispatchCoreEvent(runFinished());
    await settle(5);
    fake.emit("main", "core://event", { type: "run.snapshot", project: PROJECT, runId: "outro", state: { run: { phases: [{ num: 9 }] } } });
    fake.emit("main", "core://event", {
      type: "run.snapshot",
      project: PROJECT,
      runId: "run-1",
      matched: true,
      state: { run: { phases: [{ num: 1, title: "Fase 1", status: "done", attempt: 1, model: null, effort: 3, gates: [] }] } },
    });
    await settle(20);
    const updates = fake.callsOf("history_update_run").map((call) => (call.args as { update: Record<string, unknown> }).update);
    expect(calls).toBe(2);
    expect(updates[0].phases).toEqual([{ num: 1, title: "Fase 1", status: "done", attempt: 1 }]);
    expect(updates[1]).not.toHaveProperty("phases");
    expect(updates[1].status).toBe("finished");
  });

  it("the history keeps the previous answer while reloading and answers null with the error after a failed reload", async () => {
    const answers = fake.defer("history_list");
    const { result } = renderHook(() => useHistory(PROJECT));
    await act(() => answers[0].resolve({ runs: [{ runId: "r1" }], sessions: [] }));
    expect(result.current).toMatchObject({ loading: false, history: { runs: [{ runId: "r1" }] } });
    act(() => uiStore.setSlice("history", { version: 1 }));
    expect(result.current).toMatchObject({ loading: true, history: { runs: [{ runId: "r1" }] } });
    await act(() => answers[1].reject("sem banco"));
    expect(result.current).toMatchObject({ loading: false, history: null, error: "sem banco" });
  });
});
