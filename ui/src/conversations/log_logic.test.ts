import { describe, expect, it } from "vitest";
import { activityLineText, logRows } from "./log_rows";
import { recentConversations } from "./recent_conversations";
import type { HistorySessionRow } from "./session_actions";

const tool = (name: string, input_summary = "x") => ({ type: "tool.use", name, input_summary });

describe("log rows", () => {
  it("folds tool runs into counted lines until a message, hides returned messages and keeps keys as events drop off", () => {
    const events = [
      { type: "session.started" },
      tool("Read"),
      tool("Grep"),
      { type: "permission.auto", tool: "Bash", input: "make check -j2" },
      { type: "session.turn" },
      tool("Bash", "ls && make check"),
      tool("Edit"),
      tool("Bash", "ls"),
      tool("Task"),
      { type: "message.text", text: "oi" },
      tool("Write"),
      { type: "user.message", text: "some", messageId: "m1" },
    ];
    const rows = logRows(events, { m1: { state: "returned", text: "some" } }, "make check");
    expect(rows.map((row) => row.kind)).toEqual(["event", "activity", "event", "activity"]);
    const group = rows[1] as Extract<(typeof rows)[number], { kind: "activity" }>;
    expect(group.lines.map(activityLineText)).toEqual(["Leu 2 arquivos", "Editou 1 arquivo", "Rodou os testes", "Rodou 1 comando", "Usou 1 ferramenta"]);
    const again = logRows(events.slice(1), {}, "make check");
    expect(again[0].key).toBe(rows[1].key);
    expect(again.at(-1)?.kind).toBe("event");
  });

  it("counts automatic permissions only when a line has no tool use", () => {
    const rows = logRows([{ type: "permission.auto", tool: "Read" }, { type: "permission.auto", tool: "Glob" }], {}, null);
    const group = rows[0] as Extract<(typeof rows)[number], { kind: "activity" }>;
    expect(group.lines.map(activityLineText)).toEqual(["Leu 2 arquivos"]);
  });
});

const row = (id: number, conversationId: string | null, startedAt: number, extra: Partial<HistorySessionRow> = {}): HistorySessionRow => ({
  id,
  projectPath: "/p",
  command: "chat",
  sessionId: `s${id}`,
  model: null,
  startedAt,
  endedAt: startedAt + 10,
  costUsd: 0.5,
  tokens: null,
  engine: "claude",
  worktreePath: null,
  title: null,
  conversationId,
  ...extra,
});

describe("recentConversations", () => {
  const none = { conversationIds: new Set<string>(), sessionIds: new Set<string>() };

  it("shows five of seven conversations, newest first", () => {
    const rows = [1, 2, 3, 4, 5, 6, 7].map((n) => row(n, `c${n}`, n * 100));
    expect(recentConversations(rows, "/p", none).map((group) => group.conversationId)).toEqual(["c7", "c6", "c5", "c4", "c3"]);
  });

  it("groups by conversation, sums costs, takes the newest resumable row and leaves out what a tab holds", () => {
    const rows = [
      row(1, "a", 100, { title: "Login" }),
      row(2, "a", 300, { sessionId: null, costUsd: null }),
      row(3, "a", 200, { costUsd: 0.25 }),
      row(4, "b", 400),
      row(5, null, 500, { sessionId: "held" }),
      row(6, "c", 600, { projectPath: "/outro" }),
      row(7, "d", 50, { sessionId: null }),
    ];
    const groups = recentConversations(rows, "/p", { conversationIds: new Set(["b"]), sessionIds: new Set(["held"]) });
    expect(groups).toHaveLength(1);
    expect(groups[0]).toMatchObject({ conversationId: "a", title: "Login", cost: 0.75, newestStart: 300 });
    expect(groups[0].latest.id).toBe(3);
  });
});
