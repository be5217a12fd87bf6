// Cost per day by engine: stacked columns per day with the daily budget line and a legend.
import { translate } from "../../base/translate";
import { StackedBars } from "../charts/StackedBars";
import { seriesVar } from "../charts/colors";
import { formatMoney, formatShortDate } from "../../base/format";
import { reasonText } from "../painel_text";
import type { PainelView } from "../types";
import { BlockEmpty, BlockFrame, BlockSkeleton } from "./BlockFrame";

export function CostPerDayBlock({ view }: { view: PainelView | null }) {
  const title = translate("painel.cost.title");
  if (!view) return <BlockFrame title={title}><BlockSkeleton shape="bars" /></BlockFrame>;
  const block = view.costPerDay;
  const currency = view.currency;
  if (!block.ok) return <BlockFrame title={title}><BlockEmpty reason={block.reason} /></BlockFrame>;
  const record = block.value;
  const spent = formatMoney(record.periodSpent, currency);
  const budget = view.budget.data;
  const subtitle = budget.ok
    ? translate("painel.cost.subtitle", { spent, budget: formatMoney(budget.value.budget, currency), projection: formatMoney(budget.value.projection, currency) })
    : translate("painel.cost.subtitleSpent", { spent });
  const rank = new Map(record.series.map((s, i) => [s.key, i]));
  const daily = record.dailyBudget;
  return (
    <BlockFrame title={title} subtitle={subtitle}>
      {!daily.ok && (
        <p className="text-11 text-3" data-testid="cost-no-budget">
          {daily.reason === "no_budget" ? translate("painel.cost.noBudget") : reasonText(daily.reason)}
        </p>
      )}
      <StackedBars
        label={title}
        groups={record.days.map((day) => {
          const label = formatShortDate(day.window.from);
          return {
            key: String(day.window.from),
            title: translate("painel.chart.item", { label, value: formatMoney(day.total, currency) }),
            segments: day.segments.map((s) => ({ key: s.key, value: s.amount, color: seriesVar(rank.get(s.key) ?? 0), title: translate("painel.chart.item", { label: s.key, value: formatMoney(s.amount, currency) }) })),
          };
        })}
        budget={daily.ok ? { value: daily.value, label: translate("painel.cost.daily", { value: formatMoney(daily.value, currency) }) } : null}
      />
      <ul className="chart-legend">
        {record.series.map((series, i) => (
          <li key={series.key} className="text-11" data-testid="cost-series">
            <span className="legend-dot" style={{ background: seriesVar(i) }} />
            {series.key} <span className="text-2">{formatMoney(series.amount, currency)}</span>
          </li>
        ))}
      </ul>
    </BlockFrame>
  );
}
