import { beforeEach, describe, expect, it, vi } from "vitest";
import type { CoreEvent } from "../base/core/core_event";
import { uiStore } from "../base/store";
import { FakeShell } from "../test/fake_shell";
import { centerItems } from "./notification_center";
import { NotificationDispatcher, projectName } from "./notification_dispatcher";

const PROJECT = "/home/ana/loja";

function setup(focused = false) {
  const effects = {
    hasFocus: vi.fn(() => focused),
    sound: vi.fn(() => Promise.resolve(null)),
    popup: vi.fn((_title: string, _body: string) => Promise.resolve(null)),
    log: vi.fn((_line: string) => undefined),
    activateSession: vi.fn((_id: string) => undefined),
  };
  return { effects, dispatcher: new NotificationDispatcher(effects) };
}

const ask = (requestId = "r1", sessionId = "s1"): CoreEvent => ({ type: "ask.user", sessionId, request_id: requestId, project: PROJECT });
const started = (command: string, extra: Record<string, unknown> = {}): CoreEvent => ({
  type: "session.started",
  session_id: "eng-1",
  sessionId: "s1",
  command,
  project: PROJECT,
  ...extra,
});
const result = (extra: Record<string, unknown> = {}): CoreEvent => ({
  type: "session.result",
  session_id: "eng-1",
  sessionId: "s1",
  project: PROJECT,
  is_error: false,
  ...extra,
});

const titles = () => centerItems(uiStore.getState().notificationCenter.items).map((item) => item.title);

describe("notification dispatcher", () => {
  beforeEach(() => {
    uiStore.reset();
    new FakeShell().install();
    uiStore.setSlice("notifications", { loaded: true });
  });

  it.each<[string, CoreEvent[], string[]]>([
    ["the same question twice", [ask(), ask()], ["Pergunta do agente"]],
    ["a cancelled run", [{ type: "run.finished", project: PROJECT, run: "r", status: "cancelado" }], []],
    ["a chat session's end", [started("chat"), result()], []],
    ["a planning session's end", [started("planning"), result()], ["Planejamento concluído"]],
    ["an init that failed", [started("init"), result({ is_error: true })], ["Init terminou com erro"]],
    ["an end without a known start", [result()], []],
    [
      "a run that failed in a phase",
      [{ type: "run.finished", project: PROJECT, run: "r9", status: "failed", meta: { phase_cur: 3 } }],
      ["Execução interrompida por erro"],
    ],
  ])("%s", (_name, events, expected) => {
    const { dispatcher, effects } = setup();
    for (const event of events) dispatcher.onEvent(event);
    expect(titles()).toEqual(expected);
    expect(effects.sound).toHaveBeenCalledTimes(expected.length);
    expect(effects.popup).toHaveBeenCalledTimes(expected.length);
  });

  it("run bodies name the project and the phase", () => {
    const { dispatcher } = setup();
    dispatcher.onEvent({ type: "run.finished", project: PROJECT, run: "a", status: "finished" });
    dispatcher.onEvent({ type: "run.finished", project: PROJECT, run: "b", status: "failed", meta: { phase_cur: 2 } });
    dispatcher.onEvent({ type: "run.finished", project: PROJECT, run: "c", status: "failed" });
    expect(centerItems(uiStore.getState().notificationCenter.items).map((item) => item.body)).toEqual([
      "loja — todas as fases concluídas",
      "loja — fase 2",
      "loja",
    ]);
  });

  it.each([
    ["by its id before its start", (d: NotificationDispatcher) => d.markUserEnded(PROJECT, "s1"), "before"],
    ["by its project before its start", (d: NotificationDispatcher) => d.markUserEnded(PROJECT, undefined), "before"],
    ["by its id after its start", (d: NotificationDispatcher) => d.markUserEnded(PROJECT, "s1"), "after"],
    ["by its project after its start", (d: NotificationDispatcher) => d.markUserEnded(PROJECT, null), "after"],
  ] as const)("a planning session the user ended %s gives no notice", (_name, end, when) => {
    const { dispatcher, effects } = setup();
    if (when === "before") end(dispatcher);
    dispatcher.onEvent(started("planning"));
    if (when === "after") end(dispatcher);
    dispatcher.onEvent(result());
    expect(titles()).toEqual([]);
    expect(effects.sound).not.toHaveBeenCalled();
  });

  it("a focused window plays the sound only and says why in the log", () => {
    const { dispatcher, effects } = setup(true);
    dispatcher.onEvent(ask());
    expect(effects.sound).toHaveBeenCalledTimes(1);
    expect(effects.popup).not.toHaveBeenCalled();
    expect(effects.log).toHaveBeenCalledWith("notificação ask:s1:r1: som=true popup=false (preferência popup=true, foco=true)");
  });

  it("muted: nothing is played or shown but the centre keeps the item", () => {
    const { dispatcher, effects } = setup();
    uiStore.setSlice("notifications", { muted: true });
    dispatcher.onEvent(ask());
    expect(effects.sound).not.toHaveBeenCalled();
    expect(effects.popup).not.toHaveBeenCalled();
    expect(effects.log).toHaveBeenCalledWith("notificação ask:s1:r1: silenciada");
    expect(titles()).toEqual(["Pergunta do agente"]);
  });

  it("notices wait for the preferences and a failed sound is logged", async () => {
    uiStore.setSlice("notifications", { loaded: false });
    const { dispatcher, effects } = setup();
    effects.sound.mockImplementation(() => Promise.reject(new Error("sem player")));
    dispatcher.onEvent(ask("r1"));
    dispatcher.onEvent(ask("r2"));
    expect(effects.sound).not.toHaveBeenCalled();
    uiStore.setSlice("notifications", { loaded: true });
    dispatcher.flush();
    await Promise.resolve();
    await Promise.resolve();
    expect(effects.sound).toHaveBeenCalledTimes(2);
    expect(effects.log).toHaveBeenCalledWith("notificação ask:s1:r1: som falhou: sem player");
  });

  it("focus brings forward the latest unanswered question's conversation, once", () => {
    const { dispatcher, effects } = setup();
    dispatcher.onEvent(ask("r1", "s1"));
    dispatcher.onEvent(ask("r2", "s2"));
    dispatcher.onEvent(ask("r3", "s3"));
    dispatcher.markAnswered("s3", "r3");
    dispatcher.onFocus();
    dispatcher.onFocus();
    expect(effects.activateSession.mock.calls).toEqual([["s2"], ["s1"]]);
  });

  it("the 201st notice drops the oldest and ids keep growing", () => {
    const { dispatcher } = setup();
    for (let index = 1; index <= 201; index += 1) dispatcher.onEvent(ask(`r${index}`));
    const items = centerItems(uiStore.getState().notificationCenter.items);
    expect(items).toHaveLength(200);
    expect([items[0].id, items[199].id]).toEqual([2, 201]);
  });

  it.each([
    ["/home/ana/loja", "loja"],
    ["C:\\\\proj\\\\app\\\\", "app"],
    ["//", "//"],
  ])("project name of %s is %s", (path, name) => {
    expect(projectName(path)).toBe(name);
  });
});
