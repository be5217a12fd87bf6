// The dashboard's PDF report: the summary, the six indicators and the blocks, laid out top-down.
import { translate } from "../../base/translate";
import { formatCount, formatDate, formatDateTimeMs, formatDecimal, formatDuration, formatHours, formatMoney, formatPercent, formatRelative, formatShortDate, formatTokens } from "../../base/format";
import { activityText, goalLine, kpiVariationLine, labelName, moneyText, outcomeText, periodLabel, reasonText, recoveryText } from "../painel_text";
import type { Currency, PainelFilters, PainelView } from "../types";
import { COLORS, CONTENT_WIDTH, ellipsis, MARGIN, PdfLayout, seriesColor } from "./pdf_layout";

export interface ReportOptions {
  boards: ReadonlyArray<{ id: string; name: string }>;
  generatedAt: number;
}

const W = CONTENT_WIDTH;

function summary(layout: PdfLayout, view: PainelView, filters: PainelFilters, options: ReportOptions): void {
  layout.text(translate("painel.pdf.title"), { size: 18, bold: true });
  layout.gap(2);
  layout.text(translate("painel.pdf.period", { period: periodLabel(filters.period), from: formatDate(view.window.from), to: formatDate(view.window.to) }));
  layout.text(translate("painel.pdf.project", { project: filters.project ?? translate("painel.filter.allProjects") }));
  const board = filters.boardId === "all" ? translate("painel.filter.allBoards") : (options.boards.find((b) => b.id === filters.boardId)?.name ?? filters.boardId);
  layout.text(translate("painel.pdf.board", { board }));
  const engine = filters.model
    ? translate("painel.filter.modelOption", { model: filters.model })
    : filters.engine
      ? translate("painel.filter.engineOption", { engine: filters.engine })
      : translate("painel.filter.allEngines");
  layout.text(translate("painel.pdf.engine", { engine }));
  layout.text(translate("painel.pdf.currency", { currency: translate(`painel.currency.${view.currency}`) }));
  layout.text(translate("painel.pdf.generatedAt", { date: formatDateTimeMs(options.generatedAt) }), { size: 8, color: COLORS.muted });
  layout.rule();
}

function indicators(layout: PdfLayout, view: PainelView): void {
  for (const kpi of view.kpis) {
    layout.ensure(52);
    const outside = kpi.goal.status === "outside";
    if (outside) layout.page.rect(MARGIN, layout.y + 1, 2, 39, COLORS.alert);
    layout.text(translate(`painel.kpi.${kpi.id}`), { x: 8, bold: true, color: COLORS.muted });
    layout.text(outcomeText(kpi.value, kpi.unit, view.currency), { x: 8, size: 13, bold: true, color: outside ? COLORS.alert : COLORS.text });
    let line = goalLine(kpi.goal, kpi.unit, view.currency);
    if (outside) line += ` · ${translate("painel.kpi.outside")}`;
    line += ` · ${kpiVariationLine(kpi)}`;
    layout.text(line, { x: 8, size: 8, color: outside ? COLORS.alert : COLORS.muted });
    if (kpi.note) layout.text(translate(`painel.note.${kpi.note}`), { x: 8, size: 8, color: COLORS.muted });
    layout.gap(4);
  }
}

function weeks(layout: PdfLayout, view: PainelView): void {
  const block = view.deliveriesByWeek;
  layout.heading(translate("painel.weeks.title"), block.note);
  if (!block.data.ok) return layout.empty(block.data.reason);
  const highest = Math.max(0, ...block.data.value.weeks.map((w) => w.total));
  for (const week of block.data.value.weeks) {
    layout.bar(translate("painel.weeks.week", { date: formatShortDate(week.window.from) }), week.total, highest, formatCount(week.total), COLORS.bar);
  }
  layout.text(translate("painel.weeks.legend"), { size: 8, bold: true, color: COLORS.muted });
  for (const entry of block.data.value.legend) layout.text(`${labelName(entry.label)} ${formatCount(entry.count)}`, { size: 8 });
}

function timeSpent(layout: PdfLayout, view: PainelView): void {
  const block = view.timeSpent;
  layout.heading(translate("painel.timeSpent.title"), block.note);
  if (!block.data.ok) return layout.empty(block.data.reason);
  const record = block.data.value;
  layout.text(translate("painel.timeSpent.highlight", { pct: formatDecimal(record.humanPct) }), { bold: true });
  const highest = Math.max(0, ...record.stages.map((s) => s.hours));
  for (const stage of record.stages) {
    const kind = translate(stage.kind === "machine" ? "painel.timeSpent.machine" : "painel.timeSpent.human");
    const label = `${translate("painel.timeSpent.stage", { name: stage.name, pct: formatDecimal(stage.pct) })} · ${kind}`;
    layout.bar(label, stage.hours, highest, formatHours(stage.hours), seriesColor(stage.kind === "machine" ? 0 : 2));
  }
  layout.text(`${translate("painel.timeSpent.aiRunning")}: ${formatHours(record.machineHours)}`, { size: 8 });
  layout.text(`${translate("painel.timeSpent.humanReview")}: ${formatHours(record.humanHours)}`, { size: 8 });
}

function costPerDay(layout: PdfLayout, view: PainelView, currency: Currency): void {
  const block = view.costPerDay;
  let subtitle: string | null = null;
  if (block.ok) {
    const spent = formatMoney(block.value.periodSpent, currency);
    const budget = view.budget.data;
    subtitle = budget.ok
      ? translate("painel.cost.subtitle", { spent, budget: formatMoney(budget.value.budget, currency), projection: formatMoney(budget.value.projection, currency) })
      : translate("painel.cost.subtitleSpent", { spent });
  }
  layout.heading(translate("painel.cost.title"), null, subtitle);
  if (!block.ok) return layout.empty(block.reason);
  const record = block.value;
  const daily = record.dailyBudget;
  layout.text(
    daily.ok ? translate("painel.cost.daily", { value: formatMoney(daily.value, currency) }) : daily.reason === "no_budget" ? translate("painel.cost.noBudget") : reasonText(daily.reason),
    { size: 8, color: COLORS.muted },
  );
  layout.ensure(110);
  const page = layout.page;
  const t = layout.y + 4;
  const h = Math.max(daily.ok ? daily.value : 0, ...record.days.map((d) => d.total));
  const m = W / Math.max(1, record.days.length);
  page.line(MARGIN, t + 90, MARGIN + W, t + 90, COLORS.rule, { width: 0.5 });
  const rank = new Map(record.series.map((s, i) => [s.key, i]));
  record.days.forEach((day, i) => {
    let bottom = t + 90;
    for (const segment of day.segments) {
      if (!(segment.amount > 0) || !(h > 0)) continue;
      const height = (segment.amount / h) * 90;
      bottom -= height;
      page.rect(MARGIN + i * m + 0.15 * m, bottom, 0.7 * m, height, seriesColor(rank.get(segment.key) ?? 0));
    }
  });
  if (daily.ok && h > 0) {
    const y = t + 90 - (daily.value / h) * 90;
    page.line(MARGIN, y, MARGIN + W, y, COLORS.alert, { width: 0.75, dash: [3, 2] });
  }
  if (record.days.length > 0) {
    page.text(MARGIN, t + 99, formatShortDate(record.days[0].window.from), { size: 7, color: COLORS.muted });
    page.text(MARGIN + W - 22, t + 99, formatShortDate(record.days[record.days.length - 1].window.from), { size: 7, color: COLORS.muted });
  }
  layout.y = t + 104;
  record.series.forEach((series, i) => layout.text(`${series.key} ${formatMoney(series.amount, currency)}`, { size: 8, color: seriesColor(i) }));
}

function engines(layout: PdfLayout, view: PainelView): void {
  layout.heading(translate("painel.engines.title"));
  if (!view.engines.ok) return layout.empty(view.engines.reason);
  const col = (name: string, value: string) => `${translate(`painel.engines.col.${name}`)}: ${value}`;
  const none = translate("painel.engines.none");
  for (const row of view.engines.value) {
    layout.ensure(65);
    let title = col("engine", row.model);
    if (row.model !== row.engine) title += ` · ${translate("painel.engines.engineOf", { engine: row.engine })}`;
    layout.text(title, { bold: true });
    const tokens = translate("painel.engines.tokens", { input: formatTokens(row.tokens.input), output: formatTokens(row.tokens.output), cache: formatTokens(row.tokens.cache) });
    const cells = [
      col("mainUse", row.mainUse),
      col("runs", formatCount(row.runs)),
      col("tokens", tokens),
      col("cost", moneyText(row.cost, view.currency)),
      col("success", row.success.pct === null ? none : formatPercent(row.success.pct)),
      col("latency", row.p95Seconds === null ? none : formatDuration(row.p95Seconds)),
      col("costPerPhase", moneyText(row.costPerDonePhase, view.currency)),
    ];
    for (let i = 0; i < cells.length; i += 2) layout.row(cells.slice(i, i + 2), [0.5, 0.5]);
    layout.gap(3);
  }
}

function quality(layout: PdfLayout, view: PainelView): void {
  const q = view.quality;
  layout.heading(translate("painel.quality.title"));
  const item = (title: string, text: string, note: boolean) => {
    layout.text(title, { bold: true, color: COLORS.muted });
    layout.text(text, { x: 8 });
    if (note && q.note) layout.text(translate(`painel.note.${q.note}`), { x: 8, size: 8, color: COLORS.muted });
  };
  item(
    translate("painel.quality.rework"),
    q.rework.ok ? `${formatPercent(q.rework.value.pct)} · ${translate("painel.quality.reworkDetail", { count: formatCount(q.rework.value.count), total: formatCount(q.rework.value.total) })}` : reasonText(q.rework.reason),
    false,
  );
  item(
    translate("painel.quality.publishFailure"),
    q.publishFailure.ok
      ? `${formatPercent(q.publishFailure.value.pct)} · ${translate("painel.quality.publishDetail", { count: formatCount(q.publishFailure.value.failures), total: formatCount(q.publishFailure.value.deliveries) })}`
      : reasonText(q.publishFailure.reason),
    true,
  );
  item(translate("painel.quality.recovery"), recoveryText(view), true);
  layout.gap(4);
  layout.text(translate("painel.quality.retries"), { bold: true, color: COLORS.muted });
  if (q.retries.length === 0) return layout.text(translate("painel.empty.no_data"));
  const highest = Math.max(...q.retries.map((r) => r.count));
  q.retries.forEach((retry, i) => layout.bar(translate(`painel.phaseType.${retry.type}`), retry.count, highest, formatCount(retry.count), seriesColor(i)));
}

function topCards(layout: PdfLayout, view: PainelView): void {
  layout.heading(translate("painel.topCards.title"));
  if (!view.topCards.ok) return layout.empty(view.topCards.reason);
  const cols = ["card", "cost", "hours", "retries"].map((c) => translate(`painel.topCards.col.${c}`));
  layout.row(cols, [0.35, 0.45, 0.1, 0.1], { size: 7, bold: true, color: COLORS.muted });
  const highest = Math.max(0, ...view.topCards.value.map((c) => c.costUsd));
  view.topCards.value.forEach((card, i) => {
    layout.ensure(14);
    const page = layout.page;
    const b = layout.y + 8;
    page.text(MARGIN, b, ellipsis(card.name, 0.35 * W - 4, 8), { size: 8, color: COLORS.text });
    page.text(MARGIN + 0.35 * W, b, moneyText(card.cost, view.currency), { size: 8, color: COLORS.text });
    const barX = MARGIN + 0.35 * W + 60;
    const barWidth = 0.45 * W - 66;
    page.rect(barX, b - 6, barWidth, 6, COLORS.rule);
    const filled = highest > 0 ? (card.costUsd / highest) * barWidth : 0;
    if (filled > 0) page.rect(barX, b - 6, filled, 6, seriesColor(i === 0 ? 0 : 7));
    page.text(MARGIN + 0.8 * W, b, formatDecimal(card.hours), { size: 8, color: COLORS.muted });
    page.text(MARGIN + 0.9 * W, b, formatCount(card.retries), { size: 8, color: COLORS.muted });
    layout.y = b + 6;
  });
}

function activity(layout: PdfLayout, view: PainelView, generatedAt: number): void {
  layout.heading(translate("painel.activity.title"));
  if (!view.activity.ok) return layout.empty(view.activity.reason);
  for (const event of view.activity.value) layout.row([activityText(event), formatRelative(event.date, generatedAt)], [0.8, 0.2], { size: 8 });
}

/** The report's bytes. */
export function buildPainelReport(view: PainelView, filters: PainelFilters, options: ReportOptions): Uint8Array<ArrayBuffer> {
  const layout = new PdfLayout();
  summary(layout, view, filters, options);
  indicators(layout, view);
  weeks(layout, view);
  timeSpent(layout, view);
  costPerDay(layout, view, view.currency);
  engines(layout, view);
  quality(layout, view);
  topCards(layout, view);
  activity(layout, view, options.generatedAt);
  layout.footers();
  return layout.document.toBytes();
}
