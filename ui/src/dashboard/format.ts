// Number, money and time formats shared by the dashboard and the other views (pt-BR rules).
import { translate } from "../shell/translate";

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
