import { beforeEach, describe, expect, it } from "vitest";
import { dispatchCoreEvent } from "../base/core/core_dispatch";
import { uiStore } from "../base/store";
import { coreHost, PROJECT, requestsOf, sessionEvent, started } from "../test/core_events";
import { settle, type FakeShell } from "../test/fake_shell";
import { answerAsk, resumeSession, sendMessage, startSession, type HistorySessionRow } from "./session_actions";
import { switchTab } from "./tabs";

let fake: FakeShell;

describe("session actions never show a failure as success", () => {
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost();
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } });
    uiStore.setSlice("engines", { items: [{ name: "claude", installed: true, auth: "conectado", path: "/usr/bin/claude" }] });
  });

  it("a refused start releases the claimed tab back to the previous one and shows the error", async () => {
    dispatchCoreEvent(started("a1"));
    fake.fail("core_request", "núcleo indisponível");
    expect(await startSession("init")).toBe(false);
    const { tabs, session } = uiStore.getState();
    expect(tabs.items).toHaveLength(1);
    expect(session).toMatchObject({ appSessionId: "a1", lastError: "núcleo indisponível" });
  });

  it("a refused send turns the message returned and gives its text back", async () => {
    dispatchCoreEvent(started("a2"));
    dispatchCoreEvent(sessionEvent("a2", "session.turn", { turn: 1 }));
    fake.fail("core_request", "session.send recusado: fechada");
    expect(await sendMessage(uiStore.getState().tabs.activeId, "meu texto")).toBe(false);
    const session = uiStore.getState().session;
    expect(Object.values(session.messages)).toEqual([{ state: "returned", text: "meu texto" }]);
    expect(session).toMatchObject({ busy: false, composerInbox: ["meu texto"], lastError: "session.send recusado: fechada" });
  });

  it("a refused answer puts the question back with the error", async () => {
    dispatchCoreEvent(started("a3"));
    dispatchCoreEvent(sessionEvent("a3", "ask.user", { request_id: "q1", questions: [] }));
    fake.fail("core_request", "pedido desconhecido");
    await answerAsk("q1", { x: "y" });
    const session = uiStore.getState().session;
    expect(session.asks).toHaveLength(1);
    expect(session.answered).toEqual([]);
    expect(session.lastError).toBe("pedido desconhecido");
  });

  it("resuming a history row already open in a tab only switches to it", async () => {
    dispatchCoreEvent(started("a4"));
    const first = uiStore.getState().tabs.activeId;
    uiStore.setSlice("tabs", (tabs) => ({ items: [...tabs.items, { ...tabs.items[0], id: "tab-outra", sessionId: null, session: undefined }] }));
    switchTab("tab-outra");
    const row = { id: 7, projectPath: PROJECT, command: "chat", sessionId: "assistente-a4", conversationId: "a4" } as HistorySessionRow;
    expect(await resumeSession(row)).toBeNull();
    expect(uiStore.getState().tabs.activeId).toBe(first);
    expect(requestsOf(fake, "session.start")).toHaveLength(0);
  });

  it("a refused resume start leaves the session not active with the error", async () => {
    fake.fail("core_request", "núcleo parado");
    const row: HistorySessionRow = {
      id: 9, projectPath: PROJECT, command: "chat", sessionId: "antiga", model: null, startedAt: 1, endedAt: 2,
      costUsd: 0, tokens: {}, engine: "claude", worktreePath: null, title: "Conversa antiga", conversationId: "c-antiga",
    };
    expect(await resumeSession(row)).toBeNull();
    await settle(10);
    expect(uiStore.getState().session).toMatchObject({ active: false, sessionId: "antiga", lastError: "núcleo parado" });
    expect(fake.callsOf("conversation_read")).toHaveLength(1);
  });
});
