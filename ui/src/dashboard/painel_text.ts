// Texts of the dashboard's values: a value in its unit, a reason, a goal line, a variation and an
// activity event, shared by the screen and the PDF report.
import { translate } from "../base/translate";
import { formatCount, formatDays, formatMoney, formatPercent, formatShortDuration, formatVariationNumber, projectName } from "../base/format";
import type { ActivityEvent, Currency, Goal, Kpi, KpiUnit, Note, Outcome, PainelView, Reason, Variation } from "./types";

export const reasonText = (reason: Reason): string => translate(`painel.empty.${reason}`);
export const noteText = (note: Note): string | null => (note ? translate(`painel.note.${note}`) : null);

export function unitText(value: number, unit: KpiUnit, currency: Currency): string {
  switch (unit) {
    case "count":
      return formatCount(value);
    case "days":
      return formatDays(value);
    case "pct":
      return formatPercent(value);
    case "money":
      return formatMoney(value, currency);
  }
}

export function outcomeText(value: Outcome<number>, unit: KpiUnit, currency: Currency): string {
  return value.ok ? unitText(value.value, unit, currency) : reasonText(value.reason);
}

export function moneyText(value: Outcome<number>, currency: Currency): string {
  return outcomeText(value, "money", currency);
}

export function goalLine(goal: Goal, unit: KpiUnit, currency: Currency): string {
  if (goal.status === "none" || goal.direction === null) return translate("painel.goal.none");
  if (goal.target === null) return translate("painel.goal.unavailable");
  const target = unitText(goal.target, unit, currency);
  const text = translate(goal.direction === "atMost" ? "painel.goal.atMost" : "painel.goal.atLeast", { target });
  const status =
    goal.status === "inside"
      ? "painel.goal.inside"
      : goal.status === "unavailable"
        ? "painel.goal.unavailable"
        : goal.direction === "atMost"
          ? "painel.goal.above"
          : "painel.goal.below";
  return translate("painel.goal.line", { goal: text, status: translate(status) });
}

export function variationText(variation: Variation): string {
  switch (variation.kind) {
    case "no_base":
      return translate("painel.variation.noBase");
    case "absolute":
      return formatVariationNumber(variation.delta);
    case "percent":
      return `${formatVariationNumber(variation.delta)}%`;
    case "points":
      return translate("painel.variation.points", { value: formatVariationNumber(variation.delta) });
  }
}

/** The variation with what it compares to, when it has a base. */
export function kpiVariationLine(kpi: Kpi): string {
  const text = variationText(kpi.variation);
  if (kpi.variation.kind === "no_base") return text;
  return `${text} ${translate(kpi.id === "budget" ? "painel.kpi.vsLastMonth" : "painel.kpi.vsPrevious")}`;
}

export function activityText(event: ActivityEvent): string {
  switch (event.kind) {
    case "spec_generated":
      return translate("painel.activity.spec_generated", { project: projectName(event.project) });
    case "phase_done":
      return translate("painel.activity.phase_done", { num: String(event.num), title: event.title });
    case "phase_repeated":
      return translate("painel.activity.phase_repeated", { num: String(event.num), title: event.title, attempt: String(event.attempt) });
    case "publish":
      return translate("painel.activity.publish", { card: event.cardName });
  }
}

export const periodLabel = (period: string): string => translate(`painel.period.${period}`);
export const labelName = (label: string | null): string => (label ? label : translate("painel.weeks.noLabel"));

/** "sem incidentes", "2 em aberto", or the median recovery as a short duration (with the open ones). */
export function recoveryText(view: PainelView): string {
  const recovery = view.quality.recovery;
  if (!recovery.ok) return reasonText(recovery.reason);
  const r = recovery.value;
  if (r.kind === "no_incidents") return translate("painel.quality.noIncidents");
  const open = translate("painel.quality.open", { count: formatCount(r.open) });
  if (r.kind === "open") return open;
  return r.open > 0 ? `${formatShortDuration(r.seconds)} · ${open}` : formatShortDuration(r.seconds);
}

