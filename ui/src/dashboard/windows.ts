// Time windows of the dashboard, in the machine's local time: a period's current and previous
// windows, their day and week buckets, and the month windows of the budget.
import type { Period, Window } from "./types";

export const unixOf = (date: Date): number => Math.floor(date.getTime() / 1000);

const startOfDay = (y: number, m: number, d: number) => unixOf(new Date(y, m, d, 0, 0, 0));
const endOfDay = (y: number, m: number, d: number) => unixOf(new Date(y, m, d, 23, 59, 59));

const PERIOD_DAYS: Record<Exclude<Period, "month">, number> = { "7d": 7, "30d": 30, "90d": 90 };

export function periodWindows(period: Period, now: Date): { window: Window; previousWindow: Window } {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  if (period === "month") {
    return {
      window: { from: startOfDay(y, m, 1), to: endOfDay(y, m, d) },
      previousWindow: { from: startOfDay(y, m - 1, 1), to: endOfDay(y, m, 0) },
    };
  }
  const n = PERIOD_DAYS[period] ?? 30;
  return {
    window: { from: startOfDay(y, m, d - (n - 1)), to: endOfDay(y, m, d) },
    previousWindow: { from: startOfDay(y, m, d - (2 * n - 1)), to: endOfDay(y, m, d - n) },
  };
}

/** The local days of a window, each clipped to it. */
export function dayBuckets(window: Window): Window[] {
  const buckets: Window[] = [];
  const first = new Date(window.from * 1000);
  for (let i = 0; ; i++) {
    const y = first.getFullYear();
    const m = first.getMonth();
    const d = first.getDate() + i;
    const dayStart = startOfDay(y, m, d);
    if (dayStart > window.to) break;
    buckets.push({ from: Math.max(dayStart, window.from), to: Math.min(endOfDay(y, m, d), window.to) });
  }
  return buckets;
}

/** Day buckets, or the window's two halves when it spans fewer than two days. */
export function sparklineBuckets(window: Window): Window[] {
  const days = dayBuckets(window);
  if (days.length >= 2) return days;
  const middle = Math.floor((window.from + window.to) / 2);
  return [
    { from: window.from, to: middle },
    { from: middle + 1, to: window.to },
  ];
}

/** Weeks starting on Monday from the one holding the window's first day, each clipped to it. */
export function weekBuckets(window: Window): Window[] {
  const first = new Date(window.from * 1000);
  const back = (first.getDay() + 6) % 7;
  const buckets: Window[] = [];
  for (let i = 0; ; i++) {
    const y = first.getFullYear();
    const m = first.getMonth();
    const d = first.getDate() - back + 7 * i;
    const weekStart = startOfDay(y, m, d);
    if (weekStart > window.to) break;
    buckets.push({ from: Math.max(weekStart, window.from), to: Math.min(endOfDay(y, m, d + 6), window.to) });
  }
  return buckets;
}

/** Index of the bucket holding the time, found by bisection over buckets in time order; -1 when none. */
export function bucketIndex(buckets: readonly Window[], time: number): number {
  let low = 0;
  let high = buckets.length - 1;
  let found = -1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (buckets[mid].from <= time) {
      found = mid;
      low = mid + 1;
    } else high = mid - 1;
  }
  return found >= 0 && time <= buckets[found].to ? found : -1;
}

export const inside = (window: Window, time: number): boolean => time >= window.from && time <= window.to;

/** Month to date, and last month up to the same day (or its last day). */
export function budgetMonths(now: Date): { current: Window; previous: Window; daysInMonth: number; daysElapsed: number } {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  const lastMonthLength = new Date(y, m, 0).getDate();
  return {
    current: { from: startOfDay(y, m, 1), to: endOfDay(y, m, d) },
    previous: { from: startOfDay(y, m - 1, 1), to: endOfDay(y, m - 1, Math.min(d, lastMonthLength)) },
    daysInMonth: new Date(y, m + 1, 0).getDate(),
    daysElapsed: d,
  };
}

/** Start of last month's 1st: the month dataset reads from there. */
export function lastMonthStart(now: Date): number {
  return startOfDay(now.getFullYear(), now.getMonth() - 1, 1);
}
