import { describe, expect, it } from "vitest";
import type { RunRow, SessionRow } from "../../runs/history_rows";
import { costFigure, runsFigure, sessionsFigure, tokensFigure } from "./history_figures";

const run = (status: string, change: Partial<RunRow> = {}): RunRow => ({ runId: status, projectPath: "/p", startedAt: 0, endedAt: 10, status, input: "", tokensIn: 1, ...change });
const session = (command: string, change: Partial<SessionRow> = {}): SessionRow => ({ command, ...change });

describe("history figures", () => {
  it("counts runs by status in a fixed order with singular and plural", () => {
    expect(runsFigure([run("failed"), run("finished"), run("finished"), run("cancelado")]).line).toBe("2 concluídas · 1 falhou · 1 cancelada");
    expect(runsFigure([]).line).toBeNull();
  });

  it("lists init, planning and ai-context first, then chat, then other commands", () => {
    const sessions = [session("review"), session("chat"), session("init"), session("chat"), session("chat")];
    expect(sessionsFigure(sessions).line).toBe("1 /init · 3 conversas · 1 /review");
  });

  it("sums costs and finds the largest run's share of the tokens", () => {
    const runs = [run("finished", { costUsd: 1.5, tokensIn: 300 }), run("finished", { costUsd: null, tokensIn: 100 })];
    const sessions = [session("chat", { costUsd: 0.25, tokens: { input_tokens: 100 } })];
    expect(costFigure(runs, sessions)).toEqual({ value: "US$ 1,75", line: "execuções 1,50 · sessões 0,25" });
    expect(tokensFigure(runs, sessions)).toEqual({ value: "500", line: "60% numa única execução" });
    expect(tokensFigure([], []).line).toBeNull();
  });
});
