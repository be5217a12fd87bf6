import { describe, expect, it, vi } from "vitest";
import { parsedLog } from "./log_line_cache";
import { logLineOf } from "./run_log_lines";

const events = (from: number, to: number) => Array.from({ length: to - from }, (_, index) => ({ type: "run.log", line: `linha ${from + index}` }));

describe("a log's parsed lines kept across renders", () => {
  it.each([
    ["grows at its end", (log: object[]) => [...log, ...events(5, 8)], 3],
    ["drops its start and grows, as a ring does", (log: object[]) => [...log.slice(2), ...events(5, 9)], 4],
    ["is the same log", (log: object[]) => log, 0],
    ["is replaced by another log", () => events(0, 3), 3],
    ["keeps only new items", () => events(10, 12), 2],
    ["is emptied", () => [], 0],
  ])("parses only what is new when the log %s", (_, next, parsedCount) => {
    const first = events(0, 5);
    const previous = parsedLog(null, first, logLineOf);
    const parse = vi.fn(logLineOf);
    const log = next(first);
    const result = parsedLog(previous, log, parse);
    expect(result.lines).toEqual(log.map(logLineOf));
    expect(parse).toHaveBeenCalledTimes(parsedCount);
  });

  it("parses everything when a kept item moved", () => {
    const first = events(0, 4);
    const previous = parsedLog(null, first, logLineOf);
    const log = [first[1], first[0], first[2], first[3]];
    expect(parsedLog(previous, log, logLineOf).lines).toEqual(log.map(logLineOf));
  });
});
