// How the conversation screens write costs, durations and how long ago something started.
import { formatCost } from "../base/format";
import { translate } from "../base/translate";

/** A cost read from an event or a record in the window's one format ("US$ 0,10"); "não informado" when it is not a number. */
export function costText(cost: unknown): string {
  return formatCost(typeof cost === "number" ? cost : null);
}

/** "{s}s", "{m}m {s}s" or "{h}h {m}m" for a duration in milliseconds. */
export function durationText(ms: number): string {
  const total = Math.max(0, Math.round(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  if (h > 0) return translate("conv.duration.hm", { h, m });
  if (m > 0) return translate("conv.duration.ms", { m, s });
  return translate("conv.duration.s", { s });
}

/** How long ago a moment was: "agora", "há {n} min", … "há {n} anos". */
export function relativeTime(at: number, now: number): string {
  const minutes = Math.floor((now - at) / 60000);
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
