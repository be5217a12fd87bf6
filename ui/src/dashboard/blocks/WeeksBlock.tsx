// Deliveries by week, coloured by the cards' first label, with the labels' legend.
import { translate } from "../../base/translate";
import { StackedBars } from "../charts/StackedBars";
import { labelVar } from "../charts/colors";
import { formatCount, formatShortDate } from "../../base/format";
import { labelName } from "../painel_text";
import type { PainelView } from "../types";
import { BlockEmpty, BlockFrame, BlockSkeleton } from "./BlockFrame";

export function WeeksBlock({ view }: { view: PainelView | null }) {
  const title = translate("painel.weeks.title");
  if (!view) return <BlockFrame title={title}><BlockSkeleton shape="bars" /></BlockFrame>;
  const { data, note } = view.deliveriesByWeek;
  if (!data.ok) return <BlockFrame title={title} note={note}><BlockEmpty reason={data.reason} /></BlockFrame>;
  const legend = new Map(data.value.legend.map((entry) => [entry.key, entry]));
  return (
    <BlockFrame title={title} note={note}>
      <StackedBars
        label={title}
        groups={data.value.weeks.map((week) => {
          const label = translate("painel.weeks.week", { date: formatShortDate(week.window.from) });
          return {
            key: String(week.window.from),
            title: translate("painel.chart.item", { label, value: formatCount(week.total) }),
            segments: week.segments.map((s) => {
              const entry = legend.get(s.key);
              return { key: s.key, value: s.count, color: labelVar(entry?.color ?? null), title: translate("painel.chart.item", { label: labelName(entry?.label ?? null), value: formatCount(s.count) }) };
            }),
          };
        })}
      />
      <div className="text-11 font-semibold text-2">{translate("painel.weeks.legend")}</div>
      <ul className="chart-legend" data-testid="deliveries-legend">
        {data.value.legend.map((entry) => (
          <li key={entry.key} className="text-11">
            <span className="legend-dot" style={{ background: labelVar(entry.color) }} />
            {labelName(entry.label)} <span className="text-2">{formatCount(entry.count)}</span>
          </li>
        ))}
      </ul>
    </BlockFrame>
  );
}
