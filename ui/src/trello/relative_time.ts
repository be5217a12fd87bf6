// A comment's age in pt-BR words ("ontem", "há 3 horas"), in the first unit the age reaches.

const UNITS: Array<[Intl.RelativeTimeFormatUnit, number]> = [
  ["year", 365 * 86_400_000],
  ["month", 30 * 86_400_000],
  ["week", 7 * 86_400_000],
  ["day", 86_400_000],
  ["hour", 3_600_000],
  ["minute", 60_000],
  ["second", 1000],
];

const formatter = new Intl.RelativeTimeFormat("pt-BR", { numeric: "auto" });

export function relativeTime(date: string, now: number): string {
  const at = Date.parse(date);
  if (Number.isNaN(at)) return date;
  const difference = at - now;
  for (const [unit, size] of UNITS) {
    if (Math.abs(difference) >= size || unit === "second") return formatter.format(Math.trunc(difference / size), unit);
  }
  return date;
}
