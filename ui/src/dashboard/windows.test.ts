import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it } from "vitest";
import { budgetMonths, bucketIndex, dayBuckets, periodWindows, sparklineBuckets, weekBuckets } from "./windows";

// A worker thread keeps its own copy of the environment, so setting TZ there does not move the
// clock's zone; these cases then run in a child process pool where it does.
const originalTz = process.env.TZ;
function restoreTz() {
  if (originalTz === undefined) delete process.env.TZ;
  else process.env.TZ = originalTz;
}
const zonesSwitch = (() => {
  process.env.TZ = "Europe/Lisbon";
  const moved = new Date(2026, 9, 25).getTimezoneOffset() === -60;
  restoreTz();
  return moved;
})();

afterEach(restoreTz);

it.skipIf(zonesSwitch)("the time-zone cases pass in a pool that can switch zones", () => {
  const file = fileURLToPath(import.meta.url);
  const root = join(dirname(file), "..", "..");
  try {
    execFileSync(process.execPath, [join(root, "node_modules", "vitest", "vitest.mjs"), "run", "--pool=forks", file], { cwd: root, stdio: "pipe", timeout: 120_000 });
  } catch (error) {
    throw new Error(String((error as { stdout?: Buffer }).stdout ?? error));
  }
}, 150_000);

const local = (y: number, m: number, d: number, h = 0, min = 0, s = 0) => Math.floor(new Date(y, m - 1, d, h, min, s).getTime() / 1000);

describe.runIf(zonesSwitch).each(["America/Sao_Paulo", "Europe/Lisbon"])("windows in %s", (tz) => {
  const inTz = () => {
    process.env.TZ = tz;
  };

  it("7d on a Wednesday runs from Thursday of last week; the previous window is the seven days before", () => {
    inTz();
    const { window, previousWindow } = periodWindows("7d", new Date(2026, 2, 18, 15, 0));
    expect(window).toEqual({ from: local(2026, 3, 12), to: local(2026, 3, 18, 23, 59, 59) });
    expect(previousWindow).toEqual({ from: local(2026, 3, 5), to: local(2026, 3, 11, 23, 59, 59) });
    expect(new Date(window.from * 1000).getDay()).toBe(4);
    expect(dayBuckets(window)).toHaveLength(7);
  });

  it("month on the 1st is one day, so its sparkline buckets are two halves; the previous window is last month", () => {
    inTz();
    const { window, previousWindow } = periodWindows("month", new Date(2026, 2, 1, 10, 0));
    expect(window).toEqual({ from: local(2026, 3, 1), to: local(2026, 3, 1, 23, 59, 59) });
    expect(previousWindow).toEqual({ from: local(2026, 2, 1), to: local(2026, 2, 28, 23, 59, 59) });
    const middle = Math.floor((window.from + window.to) / 2);
    expect(sparklineBuckets(window)).toEqual([
      { from: window.from, to: middle },
      { from: middle + 1, to: window.to },
    ]);
  });

  it("weeks start on Monday and are clipped to the window", () => {
    inTz();
    const { window } = periodWindows("7d", new Date(2026, 2, 18, 15, 0));
    expect(weekBuckets(window)).toEqual([
      { from: local(2026, 3, 12), to: local(2026, 3, 15, 23, 59, 59) },
      { from: local(2026, 3, 16), to: local(2026, 3, 18, 23, 59, 59) },
    ]);
  });

  it("budget months: last month is cut at the same day, or at its last day", () => {
    inTz();
    const months = budgetMonths(new Date(2026, 2, 31, 12));
    expect(months.previous).toEqual({ from: local(2026, 2, 1), to: local(2026, 2, 28, 23, 59, 59) });
    expect([months.daysInMonth, months.daysElapsed]).toEqual([31, 31]);
  });
});

it.runIf(zonesSwitch)("a 25-hour day is one bucket; bisection finds its last second and nothing outside", () => {
  process.env.TZ = "Europe/Lisbon";
  const window = { from: local(2026, 10, 24), to: local(2026, 10, 26, 23, 59, 59) };
  const buckets = dayBuckets(window);
  expect(buckets).toHaveLength(3);
  expect(buckets[1].to - buckets[1].from + 1).toBe(25 * 3600);
  expect(bucketIndex(buckets, buckets[1].to)).toBe(1);
  expect(bucketIndex(buckets, buckets[2].from)).toBe(2);
  expect(bucketIndex(buckets, window.from - 1)).toBe(-1);
  expect(bucketIndex(buckets, window.to + 1)).toBe(-1);
});
