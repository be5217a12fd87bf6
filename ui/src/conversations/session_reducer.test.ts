import { beforeEach, describe, expect, it } from "vitest";
import { dispatchCoreEvent } from "../base/core/core_dispatch";
import { uiStore } from "../base/store";
import { coreHost, PROJECT, sessionEvent, started } from "../test/core_events";
import { settle } from "../test/fake_shell";
import { endConversations, liveConversations } from "./conversation_end";
import { FINAL_MESSAGES_KEPT } from "./session_reducer";
import type { SessionState } from "./session_state";

type Step = Record<string, unknown> | ((state: SessionState) => Partial<SessionState>);

interface Case {
  name: string;
  steps: Step[];
  expect: (session: SessionState) => void;
}

function run(steps: Step[]): SessionState {
  for (const step of steps) {
    if (typeof step === "function") uiStore.setSlice("session", step(uiStore.getState().session));
    else dispatchCoreEvent(step);
  }
  return uiStore.getState().session;
}

const resuming = (): Partial<SessionState> => ({ appSessionId: "r2", starting: true, resuming: { text: "continua daqui" } });
const ended = [started("s1"), sessionEvent("s1", "session.result", { session_id: "assistente-s1", is_error: false })];

const cases: Case[] = [
  {
    name: "a fresh tab adopts an unknown session.started",
    steps: [started("s1")],
    expect: (s) => expect(s).toMatchObject({ appSessionId: "s1", active: true, busy: true, sessionId: "assistente-s1", command: "chat" }),
  },
  {
    name: "events of an unknown session are dropped once the tab holds another",
    steps: [started("s1"), started("s9"), sessionEvent("s9", "message.text", { text: "alheio" })],
    expect: (s) => expect([s.appSessionId, s.events.length]).toEqual(["s1", 1]),
  },
  {
    name: "a resume ends at session.started: active chat again",
    steps: [...ended, resuming, started("r2")],
    expect: (s) => expect(s).toMatchObject({ active: true, starting: false, command: "chat", result: null, appSessionId: "r2" }),
  },
  {
    name: "a resume ends at session.blocked: the text comes back with the reason",
    steps: [...ended, resuming, sessionEvent("r2", "session.blocked", { reason: "limite atingido" })],
    expect: (s) =>
      expect(s).toMatchObject({ active: false, starting: false, resuming: null, composerInbox: ["continua daqui"], lastError: "limite atingido" }),
  },
  {
    name: "a resume ends at session.result: the text comes back, the session stays ended",
    steps: [...ended, resuming, sessionEvent("r2", "session.result", { is_error: true })],
    expect: (s) => expect(s).toMatchObject({ active: false, resuming: null, composerInbox: ["continua daqui"], lastError: null }),
  },
  {
    name: "a resume ends at a session error: the text comes back with the message",
    steps: [...ended, resuming, sessionEvent("r2", "error", { context: "session", message: "sessão inválida" })],
    expect: (s) => expect(s).toMatchObject({ active: false, resuming: null, composerInbox: ["continua daqui"], lastError: "sessão inválida" }),
  },
  {
    name: "a start on the assistant's default (an empty model) names no model",
    steps: [started("s1", { model: "" })],
    expect: (s) => expect([s.model, s.selectedModel]).toEqual([null, null]),
  },
  {
    name: "the result names the model the assistant answered with",
    steps: [started("s1", { model: "" }), sessionEvent("s1", "session.result", { session_id: "assistente-s1", is_error: false, model: "sim-default" })],
    expect: (s) => expect(s.model).toBe("sim-default"),
  },
  {
    name: "a resume on the assistant's default keeps the model the conversation is known by",
    steps: [...ended, resuming, started("r2", { model: "" })],
    expect: (s) => expect(s).toMatchObject({ active: true, model: "sim-opus" }),
  },
  {
    name: "a conversation taken up from the history keeps its recorded model when the core names none",
    steps: [() => ({ appSessionId: "h1", active: true, project: PROJECT, sessionId: "assistente-antigo", model: "sim-default" }), started("h1", { model: "" })],
    expect: (s) => expect(s).toMatchObject({ sessionId: "assistente-h1", model: "sim-default" }),
  },
  {
    name: "a switch to the assistant's default (an empty model) names no model",
    steps: [started("s1"), sessionEvent("s1", "session.model", { model: "" })],
    expect: (s) => expect([s.model, s.selectedModel]).toEqual([null, null]),
  },
  {
    name: "a refused send returns both pending messages in their order",
    steps: [
      started("s1"),
      () => ({ busy: true, messages: { m1: { state: "pending", text: "primeira" }, m2: { state: "pending", text: "segunda" } } }),
      sessionEvent("s1", "error", { context: "session", message: "session.send recusado: ocupado" }),
    ],
    expect: (s) => {
      expect(s.composerInbox).toEqual(["primeira", "segunda"]);
      expect([s.messages.m1.state, s.messages.m2.state, s.busy]).toEqual(["returned", "returned", false]);
    },
  },
  {
    name: "a delivered message ignores a later queued",
    steps: [
      started("s1"),
      sessionEvent("s1", "session.message", { messageId: "m1", state: "delivered", text: "oi" }),
      sessionEvent("s1", "session.message", { messageId: "m1", state: "queued" }),
    ],
    expect: (s) => expect(s.messages.m1).toEqual({ state: "delivered", text: "oi" }),
  },
  {
    name: "only the latest finished messages are remembered; an undelivered one always is",
    steps: [
      started("s1"),
      sessionEvent("s1", "session.message", { messageId: "fila", state: "queued", text: "na fila" }),
      ...Array.from({ length: FINAL_MESSAGES_KEPT + 1 }, (_, n) => sessionEvent("s1", "session.message", { messageId: `d${n}`, state: "delivered", text: "ok" })),
    ],
    expect: (s) => {
      expect(Object.keys(s.messages)).toHaveLength(FINAL_MESSAGES_KEPT + 1);
      expect(s.messages.fila.state).toBe("queued");
      expect(s.messages.d0).toBeUndefined();
    },
  },
  {
    name: "the 5,001st event drops the first",
    steps: [started("s1"), ...Array.from({ length: 5000 }, (_, n) => sessionEvent("s1", "message.text", { text: `t${n}` }))],
    expect: (s) => {
      expect(s.events.length).toBe(5000);
      expect((s.events.at(0) as { text?: string }).text).toBe("t0");
    },
  },
  {
    name: "a refused model switch puts the previous model back and shows the error",
    steps: [
      started("s1"),
      () => ({ selectedModel: "sim-sonnet", modelSwitch: { previous: "sim-opus" } }),
      sessionEvent("s1", "error", { context: "session", message: "modelo indisponível" }),
    ],
    expect: (s) => expect(s).toMatchObject({ selectedModel: "sim-opus", modelSwitch: null, lastError: "modelo indisponível" }),
  },
  {
    name: "a refused queue during a model switch keeps the switch",
    steps: [
      started("s1"),
      () => ({ selectedModel: "sim-sonnet", modelSwitch: { previous: "sim-opus" } }),
      sessionEvent("s1", "error", { context: "session", message: "session.queue recusado: cheia" }),
    ],
    expect: (s) => expect(s).toMatchObject({ selectedModel: "sim-sonnet", modelSwitch: { previous: "sim-opus" } }),
  },
  {
    name: "the switch's session.model sets the model and the notice",
    steps: [started("s1"), () => ({ modelSwitch: { previous: "sim-opus" } }), sessionEvent("s1", "session.model", { model: "sim-sonnet" })],
    expect: (s) => expect(s).toMatchObject({ model: "sim-sonnet", modelSwitch: null, modelNotice: true }),
  },
];

describe("session reducer over event sequences", () => {
  beforeEach(() => {
    uiStore.reset();
    coreHost();
  });

  it.each(cases)("$name", ({ steps, expect: check }) => {
    check(run(steps));
  });

  it("undelivered texts come back in the order they were sent, also after one of them changed state", () => {
    run([
      started("ordem"),
      sessionEvent("ordem", "session.message", { messageId: "m1", state: "queued", text: "primeiro" }),
      sessionEvent("ordem", "session.message", { messageId: "m2", state: "queued", text: "segundo" }),
      sessionEvent("ordem", "session.message", { messageId: "m1", state: "sent", text: "primeiro" }),
    ]);
    endConversations(liveConversations(), null);
    expect(uiStore.getState().session.composerInbox).toEqual(["primeiro", "segundo"]);
  });

  it("the core's death ends a running session like a failed result and gives undelivered texts back", async () => {
    const fake = coreHost();
    run([started("morte"), sessionEvent("morte", "session.message", { messageId: "m1", state: "queued", text: "depois" })]);
    endConversations(liveConversations(), "A conversa foi interrompida: o núcleo do app parou.");
    await settle(20);
    const s = uiStore.getState().session;
    expect(s).toMatchObject({ active: false, busy: false, composerInbox: ["depois"], lastError: "A conversa foi interrompida: o núcleo do app parou." });
    expect((s.result as { is_error?: boolean }).is_error).toBe(true);
    const rows = fake.callsOf("history_record_session").map((call) => (call.args as { record: Record<string, unknown> }).record);
    expect(rows).toHaveLength(2);
    expect(rows[1]).toMatchObject({ id: 1, sessionId: "assistente-morte", projectPath: PROJECT });
    expect(rows[1].endedAt).toEqual(expect.any(Number));
  });
});
