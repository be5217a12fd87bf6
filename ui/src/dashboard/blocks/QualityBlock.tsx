// Quality: rework, failures after publishing, recovery time, and retries by phase type.
import { translate } from "../../base/translate";
import { HorizontalBar } from "../charts/HorizontalBar";
import { seriesVar } from "../charts/colors";
import { formatCount, formatPercent } from "../../base/format";
import { noteText, reasonText, recoveryText } from "../painel_text";
import type { PainelView } from "../types";
import { BlockFrame, BlockSkeleton } from "./BlockFrame";

function QualityCard({ title, value, detail, note }: { title: string; value: string; detail?: string; note?: string | null }) {
  return (
    <div className="quality-card bg-panel" data-testid="quality-card">
      <div className="text-11 text-3">{title}</div>
      <div className="text-14 font-semibold text-strong">{value}</div>
      {detail && <div className="text-11 text-2">{detail}</div>}
      {note && <div className="text-11 text-3" data-testid="painel-note">{note}</div>}
    </div>
  );
}

export function QualityBlock({ view }: { view: PainelView | null }) {
  const title = translate("painel.quality.title");
  if (!view) return <BlockFrame title={title}><BlockSkeleton shape="cards" /></BlockFrame>;
  const q = view.quality;
  const note = noteText(q.note);
  const highest = Math.max(0, ...q.retries.map((r) => r.count));
  const recovery = q.recovery.ok && q.recovery.value.kind === "median" && q.recovery.value.open > 0 ? recoveryText(view).split(" · ") : [recoveryText(view)];
  return (
    <BlockFrame title={title}>
      <div className="quality-cards">
        <QualityCard
          title={translate("painel.quality.rework")}
          value={q.rework.ok ? formatPercent(q.rework.value.pct) : reasonText(q.rework.reason)}
          detail={q.rework.ok ? translate("painel.quality.reworkDetail", { count: formatCount(q.rework.value.count), total: formatCount(q.rework.value.total) }) : undefined}
        />
        <QualityCard
          title={translate("painel.quality.publishFailure")}
          value={q.publishFailure.ok ? formatPercent(q.publishFailure.value.pct) : reasonText(q.publishFailure.reason)}
          detail={q.publishFailure.ok ? translate("painel.quality.publishDetail", { count: formatCount(q.publishFailure.value.failures), total: formatCount(q.publishFailure.value.deliveries) }) : undefined}
          note={note}
        />
        <QualityCard title={translate("painel.quality.recovery")} value={recovery[0]} detail={recovery[1]} note={note} />
      </div>
      <div className="text-12 font-semibold text-2">{translate("painel.quality.retries")}</div>
      {q.retries.length === 0 ? (
        <p className="text-12 text-3">{translate("painel.empty.no_data")}</p>
      ) : (
        <ul className="painel-list">
          {q.retries.map((retry, i) => (
            <li key={retry.type} className="painel-bar-row text-12" data-testid="retry-type">
              <span>{translate(`painel.phaseType.${retry.type}`)}</span>
              <HorizontalBar label={translate(`painel.phaseType.${retry.type}`)} segments={[{ key: retry.type, value: retry.count, color: seriesVar(i) }]} max={highest} />
              <span className="text-2">{formatCount(retry.count)}</span>
            </li>
          ))}
        </ul>
      )}
    </BlockFrame>
  );
}
