import { describe, expect, it } from "vitest";
import { formatCost, formatDuration, formatElapsed, formatFullTime, formatMoney, formatPercent, formatTimeOfDay, formatTokens } from "./format";

describe("formats", () => {
  it.each([
    ["tokens 999", formatTokens(999), "999"],
    ["tokens 999 999", formatTokens(999_999), "999,9 k"],
    ["tokens 1 234 567", formatTokens(1_234_567), "1,2 M"],
    ["tokens negative", formatTokens(-5), "0"],
    ["cost", formatCost(0.15), "US$ 0,15"],
    ["cost none", formatCost(null), "não informado"],
    ["cost NaN", formatCost(Number.NaN), "não informado"],
    ["duration 42", formatDuration(42), "42s"],
    ["duration 187", formatDuration(187), "3m 07s"],
    ["duration 3725", formatDuration(3725), "1h 02m"],
    ["clock 425", formatElapsed(425), "07:05"],
    ["clock 3725", formatElapsed(3725), "1:02:05"],
    ["money", formatMoney(1234.5), "US$ 1.234,50"],
    ["percent", formatPercent(66.666), "66,7%"],
    ["full time none", formatFullTime(null), "—"],
  ])("%s", (_name, actual, expected) => {
    expect(actual).toBe(expected);
  });

  it("time of day drops the date only on today's local date", () => {
    const now = new Date(2026, 0, 10, 15, 0, 0).getTime();
    expect(formatTimeOfDay(new Date(2026, 0, 10, 9, 5).getTime() / 1000, now)).toBe("09:05");
    expect(formatTimeOfDay(new Date(2026, 0, 9, 23, 59).getTime() / 1000, now)).toBe("09/01 23:59");
    expect(formatFullTime(new Date(2026, 0, 9, 23, 59, 7).getTime() / 1000)).toBe("09/01/2026 23:59:07");
  });
});
