import { describe, expect, it } from "vitest";
import type { RunSample } from "../history/metrics_cache";
import { estimateSamples, forecastMinutes, quantile, round5, runEstimate } from "./estimate";
import { costText, minutesText } from "./estimate_texts";

let next = 0;
/** A finished run that started at `start` (seconds) and took `minutes` for `done` phases. */
function sample(minutes: number, costUsd: number | null, done = 1, start = 1_000_000 + next++ * 10_000, status = "finished"): RunSample {
  return { runId: `r${next}`, status, startedAt: start, endedAt: start + minutes * 60, costUsd, donePhases: done };
}

describe("quantile and round5", () => {
  it.each([
    { values: [1, 2, 3, 4], q: 0.25, expected: 1.75 },
    { values: [4, 1, 3, 2], q: 0.5, expected: 2.5 },
    { values: [1, 2, 3, 4], q: 0.75, expected: 3.25 },
    { values: [10, 20, 30], q: 0.25, expected: 15 },
    { values: [7], q: 0.75, expected: 7 },
  ])("quantile $q of $values is $expected", ({ values, q, expected }) => {
    expect(quantile(values, q)).toBeCloseTo(expected);
  });

  it.each([
    [0, 5],
    [2, 5],
    [7.4, 5],
    [7.5, 10],
    [12, 10],
    [13, 15],
    [61, 60],
  ])("round5(%d) = %d", (input, expected) => {
    expect(round5(input)).toBe(expected);
  });
});

describe("runEstimate", () => {
  const cases: { name: string; samples: RunSample[]; phases: number; expected: ReturnType<typeof runEstimate> }[] = [
    { name: "fewer than three samples: none", samples: [sample(10, 1), sample(10, 1)], phases: 3, expected: null },
    { name: "no phase to build: none", samples: [sample(10, 1), sample(10, 1), sample(10, 1)], phases: 0, expected: null },
    {
      name: "1 minute per phase for 2 phases reads 5 min, costs at 0 drop the cost",
      samples: [sample(1, 0), sample(1, 0), sample(1, 0)],
      phases: 2,
      expected: { phases: 2, minutes: { low: 5, high: 5 }, cost: null },
    },
    {
      name: "one costed run among zeros keeps the cost, at least 1 dollar",
      samples: [sample(10, 0), sample(10, 0), sample(10, 0.3)],
      phases: 2,
      expected: { phases: 2, minutes: { low: 20, high: 20 }, cost: { low: 1, high: 1 } },
    },
    {
      name: "rates per done phase, quartiles interpolated",
      // per phase: 10, 20, 30, 40 minutes and 1, 2, 3, 4 dollars
      samples: [sample(20, 2, 2), sample(20, 2, 1), sample(90, 9, 3), sample(40, 4, 1)],
      phases: 4,
      expected: { phases: 4, minutes: { low: 70, high: 130 }, cost: { low: 7, high: 13 } },
    },
    {
      name: "runs not finished, without an end or without done phases are no samples",
      samples: [sample(10, 1), sample(10, 1), sample(10, 1, 0), sample(10, 1, 1, 5, "failed"), { ...sample(10, 1), endedAt: null }],
      phases: 1,
      expected: null,
    },
  ];
  it.each(cases)("$name", ({ samples, phases, expected }) => {
    expect(runEstimate(samples, phases)).toEqual(expected);
  });

  it("keeps the ten newest starts, ties broken by the newest end", () => {
    const old = Array.from({ length: 5 }, (_, i) => sample(100, 0, 1, 100 + i));
    const recent = Array.from({ length: 10 }, (_, i) => sample(10, 0, 1, 10_000 + i));
    const tie = [sample(10, 0, 1, 50_000), { ...sample(20, 0, 1, 50_000), runId: "later-end" }];
    const kept = estimateSamples([...old, ...recent, ...tie]);
    expect(kept).toHaveLength(10);
    expect(kept[0].runId).toBe("later-end");
    expect(kept.every((s) => s.startedAt! >= 10_000)).toBe(true);
    expect(runEstimate([...old, ...recent], 1)!.minutes).toEqual({ low: 10, high: 10 });
  });

  it("forecasts the remaining phases from the median rate", () => {
    const samples = [sample(10, 0), sample(20, 0), sample(60, 0)];
    expect(forecastMinutes(samples, 3)).toBe(60);
    expect(forecastMinutes(samples, 0)).toBeNull();
    expect(forecastMinutes(samples.slice(0, 2), 3)).toBeNull();
  });
});

describe("estimate texts", () => {
  it.each([
    { text: minutesText({ low: 5, high: 5 }), expected: "5 min" },
    { text: minutesText({ low: 20, high: 35 }), expected: "20 a 35 min" },
    { text: costText({ low: 3, high: 3 }), expected: "~US$ 3" },
    { text: costText({ low: 1, high: 4 }), expected: "~US$ 1 a 4" },
  ])("$expected", ({ text, expected }) => {
    expect(text).toBe(expected);
  });
});
