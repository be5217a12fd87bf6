import { describe, expect, it } from "vitest";
import {
  formatCost,
  formatCount,
  formatDays,
  formatDuration,
  formatElapsed,
  formatFullTime,
  formatMoney,
  formatPercent,
  formatRelative,
  formatShortDuration,
  formatTimeOfDay,
  formatTokens,
  formatVariationNumber,
  projectName,
} from "./format";
import { goalLine, variationText } from "../dashboard/painel_text";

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
    ["count", formatCount(1234567), "1.234.567"],
    ["count NaN", formatCount(Number.NaN), "0"],
    ["1 day", formatDays(1), "1 dia"],
    ["1.04 days", formatDays(1.04), "1 dia"],
    ["2.5 days", formatDays(2.5), "2,5 dias"],
    ["short duration 90 s", formatShortDuration(90), "2 min"],
    ["short duration 2 h", formatShortDuration(7200), "2 h"],
    ["reais with a plain space", formatMoney(1234.5, "BRL"), "R$ 1.234,50"],
    ["variation positive", formatVariationNumber(2.34), "+2,3"],
    ["variation negative", formatVariationNumber(-1.5), "\u22121,5"],
    ["variation rounding to zero", formatVariationNumber(-0.04), "0"],
    ["variation no base", variationText({ kind: "no_base" }), "sem base de comparação"],
    ["variation percent", variationText({ kind: "percent", delta: 12.5 }), "+12,5%"],
    ["variation points", variationText({ kind: "points", delta: -3 }), "\u22123 p.p."],
    ["goal none", goalLine({ status: "none", target: null, direction: null }, "count", "USD"), "Sem meta"],
    ["goal without target", goalLine({ status: "unavailable", target: null, direction: "atMost" }, "money", "USD"), "indisponível"],
    ["goal above", goalLine({ status: "outside", target: 2, direction: "atMost" }, "days", "USD"), "Meta ≤ 2 dias · acima"],
    ["goal below", goalLine({ status: "outside", target: 80, direction: "atLeast" }, "pct", "USD"), "Meta ≥ 80% · abaixo"],
    ["goal inside", goalLine({ status: "inside", target: 40, direction: "atMost" }, "money", "BRL"), "Meta ≤ R$ 40,00 · dentro"],
    ["project of a path", projectName("/home/ana/loja/"), "loja"],
    ["project of a windows path", projectName("C:\\src\\app"), "app"],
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

it.each([
  [30, "agora"],
  [59 * 60, "há 59 min"],
  [3 * 3600, "há 3 h"],
  [16 * 3600, "ontem"],
  [3 * 86400, "há 3 dias"],
])("%i seconds before 15:00 reads %s", (seconds, text) => {
  const now = new Date(2026, 0, 10, 15, 0, 0).getTime();
  expect(formatRelative(now / 1000 - seconds, now)).toBe(text);
});
