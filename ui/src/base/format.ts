// Number, money and time formats shared by the dashboard and the other views (pt-BR rules).
import { translate } from "./translate";

const finite = (value: number): number => (Number.isFinite(value) ? value : 0);
const two = (value: number) => String(value).padStart(2, "0");

/** An integer with pt-BR grouping. */
export function formatCount(value: number): string {
  return Math.round(finite(value)).toLocaleString("pt-BR");
}

/** At most one fraction digit. */
export function formatDecimal(value: number): string {
  return finite(value).toLocaleString("pt-BR", { maximumFractionDigits: 1 });
}

export function formatPercent(value: number): string {
  return translate("painel.unit.pct", { value: formatDecimal(value) });
}

/** "1 dia", "2,5 dias". */
export function formatDays(value: number): string {
  const text = formatDecimal(value);
  return translate(text === "1" ? "painel.unit.day" : "painel.unit.days", { value: text });
}

export function formatHours(value: number): string {
  return translate("painel.unit.hours", { value: formatDecimal(value) });
}

/** Whole minutes below an hour, else hours. */
export function formatShortDuration(seconds: number): string {
  const s = finite(seconds);
  if (s < 3600) return translate("painel.unit.minutes", { value: String(Math.round(s / 60)) });
  return formatHours(s / 3600);
}

/** "+2", "−1,5" (U+2212), "0". */
export function formatVariationNumber(value: number): string {
  const text = formatDecimal(Math.abs(finite(value)));
  if (text === "0") return "0";
  return `${value > 0 ? "+" : "\u2212"}${text}`;
}

/** US dollars or reais with exactly two fraction digits. */
export function formatMoney(value: number, currency: "USD" | "BRL" = "USD"): string {
  return finite(value)
    .toLocaleString("pt-BR", { style: "currency", currency, minimumFractionDigits: 2, maximumFractionDigits: 2 })
    .replace(/[\u00a0\u202f]/g, " ");
}

function floorOneDecimal(value: number): string {
  return (Math.floor(value * 10) / 10).toLocaleString("pt-BR", { maximumFractionDigits: 1 });
}

/** 999, "999,9 k", "1,2 M". */
export function formatTokens(value: number): string {
  const n = Number.isFinite(value) && value > 0 ? Math.floor(value) : 0;
  if (n < 1000) return String(n);
  if (n < 1_000_000) return `${floorOneDecimal(n / 1000)} k`;
  return `${floorOneDecimal(n / 1_000_000)} M`;
}

/** "US$ 0,15"; "não informado" without a value. */
export function formatCost(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return translate("format.cost.none");
  return translate("format.cost", { value: value.toLocaleString("pt-BR", { minimumFractionDigits: 2, maximumFractionDigits: 2 }) });
}

/** "42s", "3m 07s", "1h 02m". */
export function formatDuration(seconds: number): string {
  const s = Math.max(0, Math.floor(finite(seconds)));
  if (s < 60) return `${s}s`;
  if (s < 3600) return `${Math.floor(s / 60)}m ${two(s % 60)}s`;
  return `${Math.floor(s / 3600)}h ${two(Math.floor((s % 3600) / 60))}m`;
}

/** 07:05 below one hour, 1:02:09 from one hour on. */
export function formatElapsed(seconds: number): string {
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const rest = seconds % 60;
  return hours > 0 ? `${hours}:${two(minutes)}:${two(rest)}` : `${two(minutes)}:${two(rest)}`;
}

/** dd/mm/yyyy of a Unix time. */
export function formatDate(unixSeconds: number): string {
  const date = new Date(finite(unixSeconds) * 1000);
  return `${dayMonth(date)}/${date.getFullYear()}`;
}

/** dd/mm of a Unix time. */
export function formatShortDate(unixSeconds: number): string {
  return dayMonth(new Date(finite(unixSeconds) * 1000));
}

/** dd/mm/yyyy HH:MM of a time in milliseconds. */
export function formatDateTimeMs(ms: number): string {
  const date = new Date(finite(ms));
  return `${dayMonth(date)}/${date.getFullYear()} ${hourMinute(date)}`;
}

const localDay = (date: Date) => Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()) / 86400000;

/** "agora", "há 5 min", "há 3 h", "ontem", "há 4 dias": a Unix time against now (milliseconds). */
export function formatRelative(unixSeconds: number, nowMs: number): string {
  const elapsed = Math.max(0, finite(nowMs) / 1000 - finite(unixSeconds));
  if (elapsed < 60) return translate("painel.relative.now");
  if (elapsed < 3600) return translate("painel.relative.minutes", { count: String(Math.floor(elapsed / 60)) });
  const days = localDay(new Date(finite(nowMs))) - localDay(new Date(finite(unixSeconds) * 1000));
  if (days <= 0) return translate("painel.relative.hours", { count: String(Math.floor(elapsed / 3600)) });
  if (days === 1) return translate("painel.relative.yesterday");
  return translate("painel.relative.days", { count: String(days) });
}

/** The last non-empty component of a path split on "/" and "\\". */
export function projectName(path: string): string {
  const parts = path.split(/[\\/]/).filter((part) => part !== "");
  return parts.length > 0 ? parts[parts.length - 1] : path;
}

const dayMonth = (d: Date) => `${two(d.getDate())}/${two(d.getMonth() + 1)}`;
const hourMinute = (d: Date) => `${two(d.getHours())}:${two(d.getMinutes())}`;
const hms = (d: Date) => `${hourMinute(d)}:${two(d.getSeconds())}`;

/** HH:MM on today's local date, else dd/mm HH:MM. */
export function formatTimeOfDay(unixSeconds: number, nowMs: number): string {
  const date = new Date(unixSeconds * 1000);
  return new Date(nowMs).toDateString() === date.toDateString() ? hourMinute(date) : `${dayMonth(date)} ${hourMinute(date)}`;
}

/** dd/mm/yyyy HH:MM:SS, or "—" without a time. */
export function formatFullTime(unixSeconds: number | null | undefined): string {
  if (unixSeconds === null || unixSeconds === undefined || !Number.isFinite(unixSeconds)) return "—";
  const date = new Date(unixSeconds * 1000);
  return `${dayMonth(date)}/${date.getFullYear()} ${hms(date)}`;
}

/** HH:MM:SS of a date text, else "". */
export function formatTimeOfText(text: unknown): string {
  const parsed = typeof text === "string" ? Date.parse(text) : Number.NaN;
  return Number.isNaN(parsed) ? "" : hms(new Date(parsed));
}
