import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { dispatchCoreEvent } from "../base/core/core_dispatch";
import { uiStore } from "../base/store";
import { coreHost, sessionEvent, started } from "../test/core_events";
import { ConversationHeader, planningPipeline } from "./ConversationHeader";
import { EVENT_LIMIT } from "./event_window";
import { conversationDisplayTitle } from "./session_selectors";
import { LogEventRow, type LogContext } from "./LogEventRow";
import { emptySession } from "./session_state";
import { adjustOfferIndex } from "./adjust_offer";
import { MARKDOWN_LIMIT, PLAIN_HEAD } from "./long_message";

describe("conversation header", () => {
  it.each([
    { name: "only the feature description written", existing: ["spec"], asked: true, states: ["done", "done", "done", "current", "pending"] },
    { name: "nothing yet, after a question", existing: [], asked: true, states: ["pending", "current", "pending", "pending", "pending"] },
    { name: "nothing yet", existing: [], asked: false, states: ["current", "pending", "pending", "pending", "pending"] },
    { name: "everything", existing: ["spec", "plan", "phases"], asked: false, states: ["done", "done", "done", "done", "done"] },
  ] as const)("pipeline with $name", ({ existing, asked, states }) => {
    expect(planningPipeline(new Set(existing), asked).map((step) => step.state)).toEqual(states);
  });

  it.each([
    { name: "the model chosen for the session", session: { selectedModel: "sim-opus", model: "sim-default" }, shown: "sim-opus" },
    { name: "the model the core named", session: { model: "sim-default" }, shown: "sim-default" },
    { name: "the assistant's default for an empty model", session: { model: "" }, shown: "padrão do assistente" },
    { name: "the assistant's default for no model", session: {}, shown: "padrão do assistente" },
  ])("Modelo reads $name", ({ session, shown }) => {
    const { getByText } = render(<ConversationHeader session={{ ...emptySession(), ...session }} existing={new Set()} documentsToggle={null} />);
    expect(getByText("Modelo").nextElementSibling?.textContent).toBe(shown);
  });

  it("keeps a long conversation's title and cost once its first message and last turn leave the kept events", () => {
    uiStore.reset();
    coreHost();
    uiStore.setSlice("session", { pendingFirstMessage: "Explique o arquivo README\ncom calma" });
    dispatchCoreEvent(started("longa"));
    dispatchCoreEvent(sessionEvent("longa", "session.turn", { turn: 1, cost_usd: 0.37 }));
    for (let n = 0; n < EVENT_LIMIT; n += 1) dispatchCoreEvent(sessionEvent("longa", "tool.use", { name: "Read", input_summary: `f${n}.ts` }));

    const state = uiStore.getState();
    expect(state.session.events.find((event) => ["user.message", "session.turn"].includes((event as { type: string }).type))).toBeUndefined();
    const tab = state.tabs.items.find((item) => item.id === state.tabs.activeId)!;
    expect(conversationDisplayTitle(state, tab)).toBe("Explique o arquivo README");
    const { getByText, container } = render(<ConversationHeader session={state.session} existing={new Set()} documentsToggle={null} />);
    expect(container.querySelector("h2")?.textContent).toBe("Explique o arquivo README");
    expect(getByText("Custo").nextElementSibling?.textContent).toBe("US$ 0,37");
  });
});

describe("log rows", () => {
  it("sums the four token counts of a result and writes the cost in the window's money format", () => {
    const event = {
      type: "session.result",
      cost_usd: 0.1,
      usage: { input_tokens: 100, output_tokens: 20, cache_read_input_tokens: 5, cache_creation_input_tokens: 0 },
    };
    const { container } = render(<LogEventRow event={event} rowKey="k" session={emptySession()} context={{} as LogContext} />);
    expect(container.textContent).toBe("Sessão encerrada — 125 tokens, US$ 0,10");
  });

  it.each([
    { name: "a numbered adjust item", events: [{ type: "message.text", text: "Opções:\n1. Ajustar o plano" }], index: 0 },
    { name: "inside a code fence", events: [{ type: "message.text", text: "```\n1. ajuste\n```" }], index: null },
    { name: "a later user message", events: [{ type: "message.text", text: "1) ajustes" }, { type: "user.message" }], index: null },
    { name: "no number", events: [{ type: "message.text", text: "- ajuste" }], index: null },
    { name: "a message past the Markdown limit, shown as plain text", events: [{ type: "message.text", text: `1. Ajustar\n${"x".repeat(MARKDOWN_LIMIT)}` }], index: null },
  ])("Pedir ajustes with $name", ({ events, index }) => {
    expect(adjustOfferIndex(events)).toBe(index);
  });

  it.each([
    { name: "an assistant message", event: (text: string) => ({ type: "message.text", text }) },
    { name: "a message the user sent", event: (text: string) => ({ type: "user.message", text }) },
  ])("$name of 1 MiB shows its start as plain text, with its length", ({ event }) => {
    const part = "## Seção\n\nTexto com `código` e **negrito**.\n\n```ts\nconst x = 1;\n```\n\n";
    const text = part.repeat(Math.ceil((1024 * 1024) / part.length));
    const { container } = render(<LogEventRow event={event(text)} rowKey="k" session={emptySession()} context={{} as LogContext} />);
    expect(container.textContent!.length).toBeLessThan(PLAIN_HEAD + 500);
    expect(container.querySelector("h2, pre, code, strong")).toBeNull();
    expect(container.textContent).toContain(`Mostrando ${PLAIN_HEAD.toLocaleString("pt-BR")} de ${text.length.toLocaleString("pt-BR")} caracteres.`);
    expect(container.querySelector(".long-message-start")?.textContent).toBe(`${text.slice(0, PLAIN_HEAD)}…`);
  });
});
