// Where the lead time is spent: the share waiting for people, the stages and their hours.
import { translate } from "../../base/translate";
import { HorizontalBar } from "../charts/HorizontalBar";
import { formatDecimal, formatHours } from "../../base/format";
import type { PainelView } from "../types";
import { BlockEmpty, BlockFrame, BlockSkeleton } from "./BlockFrame";

const KIND_COLOR = { machine: "var(--color-chart-machine)", human: "var(--color-chart-human)" };

export function TimeSpentBlock({ view }: { view: PainelView | null }) {
  const title = translate("painel.timeSpent.title");
  if (!view) return <BlockFrame title={title}><BlockSkeleton shape="list" /></BlockFrame>;
  const { data, note } = view.timeSpent;
  if (!data.ok) return <BlockFrame title={title} note={note}><BlockEmpty reason={data.reason} /></BlockFrame>;
  const record = data.value;
  return (
    <BlockFrame title={title} note={note}>
      <p className="text-13 font-semibold text-strong" data-testid="time-highlight">
        {translate("painel.timeSpent.highlight", { pct: formatDecimal(record.humanPct) })}
      </p>
      <HorizontalBar label={title} segments={record.stages.map((stage) => ({ key: stage.listId, value: stage.hours, color: KIND_COLOR[stage.kind], title: stage.name }))} />
      <ul className="painel-list">
        {record.stages.map((stage) => (
          <li key={stage.listId} className="text-12" data-testid="time-stage">
            <span className="legend-dot" style={{ background: KIND_COLOR[stage.kind] }} />
            {translate("painel.timeSpent.stage", { name: stage.name, pct: formatDecimal(stage.pct) })}{" "}
            <span className="text-3">{translate(stage.kind === "machine" ? "painel.timeSpent.machine" : "painel.timeSpent.human")}</span>
            <span className="painel-list-end text-2">{formatHours(stage.hours)}</span>
          </li>
        ))}
      </ul>
      <p className="text-11 text-2">
        {translate("painel.timeSpent.aiRunning")}: {formatHours(record.machineHours)} · {translate("painel.timeSpent.humanReview")}: {formatHours(record.humanHours)}
      </p>
    </BlockFrame>
  );
}
