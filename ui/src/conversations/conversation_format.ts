// How the conversation screens write costs, durations and how long ago something started.
import { formatCost } from "../base/format";
import { translate } from "../base/translate";

/** A cost read from an event or a record in the window's one format ("US$ 0,10"); "não informado" when it is not a number. */
export function costText(cost: unknown): string {
  return formatCost(typeof cost === "number" ? cost : null);
}

/** "{s}s", "{m}m {s}s" or "{h}h {m}m" for a duration in whole seconds. */
export function durationText(seconds: number): string {
  const total = Math.max(0, Math.round(seconds));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  if (h > 0) return translate("conv.duration.hm", { h, m });
  if (m > 0) return translate("conv.duration.ms", { m, s });
  return translate("conv.duration.s", { s });
}

/** How long before `nowMs` (Unix milliseconds) the moment `atSeconds` (Unix seconds, as history rows keep it) was: "agora", "há {n} min", … "há {n} anos". */
export function relativeTime(atSeconds: number, nowMs: number): string {
  const minutes = Math.floor((nowMs / 1000 - atSeconds) / 60);
  if (minutes < 1) return translate("conv.when.now");
  if (minutes < 60) return translate("conv.when.minutes", { n: minutes });
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return translate("conv.when.hours", { n: hours });
  const days = Math.floor(hours / 24);
  if (days < 30) return translate("conv.when.days", { n: days });
  const months = Math.floor(days / 30);
  if (months < 12) return translate("conv.when.months", { n: months });
  return translate("conv.when.years", { n: Math.floor(days / 365) });
}

/**
 * The time a recent conversation's row shows: how long it lasted, or, for a row whose end was
 * never recorded (its window or the program closed while it ran), that it ended without that
 * record and how long ago it started. A conversation in the list is not running here: the one
 * that runs in this window has its tab and stays out of the list.
 */
export function recentTimeText(row: { startedAt: number | null; endedAt: number | null }, nowMs: number): string {
  if (row.endedAt !== null) return row.startedAt !== null ? durationText(row.endedAt - row.startedAt) : "";
  return row.startedAt !== null
    ? translate("conv.recent.endUnrecorded.since", { when: relativeTime(row.startedAt, nowMs) })
    : translate("conv.recent.endUnrecorded");
}
