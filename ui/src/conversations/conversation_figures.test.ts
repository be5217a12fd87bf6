import { describe, expect, it } from "vitest";
import { figuresAppended, figuresWithHistory, initialFigures, userMessageLine } from "./conversation_figures";

const user = (text: unknown) => ({ type: "user.message", text });
const turn = (cost: unknown) => ({ type: "session.turn", cost_usd: cost });

describe("a conversation's figures", () => {
  it.each([
    { name: "no turn yet costs 0", added: [{ type: "message.text" }], cost: 0 },
    { name: "the last turn's cost", added: [turn(0.02), { type: "message.text" }, turn(0.05)], cost: 0.05 },
    { name: "a result's cost after the turns", added: [turn(0.02), { type: "session.result", cost_usd: 0.3 }], cost: 0.3 },
    { name: "a turn that names no cost is not informed", added: [turn(0.02), { type: "session.turn" }], cost: undefined },
  ])("cost: $name", ({ added, cost }) => {
    expect(figuresAppended(initialFigures(), added).cost).toBe(cost);
  });

  it.each([
    { name: "the first message names it, not a later one", added: [user("primeira"), user("segunda")], line: "primeira" },
    { name: "a blank first message names nothing, and a later one does not step in", added: [user("  \n "), user("segunda")], line: null },
    { name: "no user message names nothing", added: [{ type: "message.text", text: "olá" }], line: null },
  ])("title: $name", ({ added, line }) => {
    expect(figuresAppended(initialFigures(), added).firstUserLine).toBe(line);
  });

  it.each([
    { name: "the first non-blank line, trimmed", text: "\n\r\n   Explique o README  \r\nresto", line: "Explique o README" },
    { name: "60 characters whole", text: "a".repeat(60), line: "a".repeat(60) },
    { name: "61 characters cut to 59 and an ellipsis", text: "b".repeat(61), line: `${"b".repeat(59)}…` },
    { name: "characters outside the basic plane counted as one", text: "😀".repeat(61), line: `${"😀".repeat(59)}…` },
    { name: "a line of 16 MiB", text: "c".repeat(16 * 1024 * 1024), line: `${"c".repeat(59)}…` },
    { name: "no text", text: 42, line: null },
  ])("first line: $name", ({ text, line }) => {
    expect(userMessageLine(user(text))).toBe(line);
  });

  it("history read back puts its first message first, marks itself shown and leaves the live cost alone", () => {
    const live = figuresAppended(initialFigures(), [user("continuação"), turn(0.1)]);
    const history = [user("pergunta de ontem"), { type: "ask.user" }, turn(9)];
    expect(figuresWithHistory(live, history)).toEqual({
      firstUserLine: "pergunta de ontem",
      hasUserMessage: true,
      cost: 0.1,
      asked: true,
      historyShown: true,
    });
    expect(figuresWithHistory(live, [])).toBe(live);
  });

  it("a question is remembered after it is answered", () => {
    const figures = figuresAppended(initialFigures(), [{ type: "ask.user" }, { type: "session.waiting", pending: false }]);
    expect(figures.asked).toBe(true);
  });
});
