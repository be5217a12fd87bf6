import { afterEach, describe, expect, it, vi } from "vitest";
import { developerLogEntries, displayStatusOf, filterRuns, filterSessions, historyRunOptions, specNameOf, type HistoryFilters, type RunRow } from "./history_rows";

const row = (change: Partial<RunRow> = {}): RunRow => ({ runId: "r1", projectPath: "/p", startedAt: 1000, endedAt: 1000, status: "failed", input: "", ...change });
const all: HistoryFilters = { search: "", period: "all", status: "all", hideNotStarted: false };

afterEach(() => vi.unstubAllEnvs());

describe("history rows", () => {
  it.each([
    { name: "failed with no tokens in the same second: not started", row: row(), expected: "nao-iniciou" },
    { name: "failed with one token: failed", row: row({ tokensOut: 1 }), expected: "falhou" },
    { name: "failed lasting a second: failed", row: row({ endedAt: 1001 }), expected: "falhou" },
    { name: "running", row: row({ status: "running", endedAt: null }), expected: "em-andamento" },
    { name: "finished", row: row({ status: "finished" }), expected: "concluida" },
    { name: "cancelled", row: row({ status: "cancelado" }), expected: "cancelada" },
  ])("$name", ({ row: r, expected }) => {
    expect(displayStatusOf(r)).toBe(expected);
  });

  it.each([
    [".spec/features/ABC-login/PHASES.md", "ABC-login"],
    ["C:\\p\\.spec\\features\\x\\PHASES.md", "x"],
    ["docs/plan.md", "plan.md"],
    ["", ""],
  ])("specNameOf(%j) = %j", (input, expected) => {
    expect(specNameOf(input)).toBe(expected);
  });

  it("filters by search in any case, status, hidden not-started and period; sessions ignore the run-only filters", () => {
    const abc = row({ runId: "a", input: ".spec/features/ABC-login/PHASES.md", status: "finished" });
    const notStarted = row({ runId: "b" });
    expect(filterRuns([abc, notStarted], { ...all, search: " abc " }, 0).map((r) => r.runId)).toEqual(["a"]);
    expect(filterRuns([abc, notStarted], { ...all, hideNotStarted: true }, 0).map((r) => r.runId)).toEqual(["a"]);
    expect(filterRuns([abc, notStarted], { ...all, status: "nao-iniciou" }, 0).map((r) => r.runId)).toEqual(["b"]);
    const sessions = [{ sessionId: "s", command: "chat", startedAt: 1000 }];
    expect(filterSessions(sessions, { ...all, hideNotStarted: true, status: "concluida" }, 0)).toEqual(sessions);
  });

  it("today at 00:30 lists only runs since local midnight", () => {
    vi.stubEnv("TZ", "America/Sao_Paulo");
    const now = new Date(2026, 2, 10, 0, 30).getTime();
    const midnight = new Date(2026, 2, 10, 0, 0).getTime() / 1000;
    const rows = [row({ runId: "before", startedAt: midnight - 60 }), row({ runId: "after", startedAt: midnight + 60 })];
    expect(filterRuns(rows, { ...all, period: "today" }, now).map((r) => r.runId)).toEqual(["after"]);
  });

  it("dates developer log lines on the start's UTC day, the next day when far before the start", () => {
    const start = Date.UTC(2026, 0, 1, 23, 59, 50) / 1000;
    const text = "[23:59:20] antes do início\n[23:59:55] começou\n[00:00:20] depois da meia-noite\nlinha solta\n";
    const entries = developerLogEntries(text, start, start + 120);
    expect(entries.map((e) => e.line)).toEqual(["[23:59:55] começou", "[00:00:20] depois da meia-noite"]);
    expect(entries[1].ts).toBe("2026-01-02T00:00:20.000Z");
  });

  it("builds options from a row: unknown engine is codex, blank input the project plan, effort only when accepted", () => {
    expect(historyRunOptions(row({ engine: "x", options: { effort: "high", maxCycles: 4 } }))).toEqual({
      engine: "codex",
      maxCycles: 4,
      verify: "always",
      keepGoing: false,
      doc: ".spec/init/project-phases.md",
      effort: "high",
    });
    expect(historyRunOptions(row({ engine: "cursor", input: "a.md", options: { effort: "high" } })).effort).toBeUndefined();
  });
});
