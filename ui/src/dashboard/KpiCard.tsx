// One indicator card: name, value, goal line, variation, sparkline and note.
import { translate } from "../base/translate";
import { Sparkline } from "./charts/Sparkline";
import { goalLine, kpiVariationLine, noteText, outcomeText } from "./painel_text";
import type { Currency, Kpi, KpiId } from "./types";

export function KpiSkeleton({ id }: { id: KpiId }) {
  return (
    <div className="kpi-card bg-card" data-testid="kpi-skeleton" data-kpi={id} aria-busy="true">
      <div className="text-12 text-2">{translate(`painel.kpi.${id}`)}</div>
      <div className="skeleton skeleton-value" />
      <div className="skeleton skeleton-line" />
      <div className="skeleton skeleton-spark" />
    </div>
  );
}

export function KpiCard({ kpi, currency }: { kpi: Kpi; currency: Currency }) {
  const outside = kpi.goal.status === "outside";
  const name = translate(`painel.kpi.${kpi.id}`);
  const note = noteText(kpi.note);
  return (
    <div
      className="kpi-card bg-card"
      data-testid="kpi-card"
      data-kpi={kpi.id}
      data-outside={outside || undefined}
      title={outside ? translate("painel.kpi.outside") : undefined}
    >
      <div className="text-12 text-2">{name}</div>
      <div className="kpi-body" data-testid="kpi-body">
        <div className={kpi.value.ok ? "kpi-value text-strong" : "kpi-value kpi-reason text-12 text-3"} data-testid="kpi-value">
          {outcomeText(kpi.value, kpi.unit, currency)}
        </div>
        <div className="text-11 kpi-goal" data-testid="kpi-goal">
          {goalLine(kpi.goal, kpi.unit, currency)}
        </div>
      </div>
      <div className="text-11 text-3" data-testid="kpi-variation">
        {kpiVariationLine(kpi)}
      </div>
      {kpi.sparkline ? <Sparkline points={kpi.sparkline} label={name} /> : <div className="text-11 text-3">{translate("painel.kpi.noSeries")}</div>}
      {note && (
        <div className="text-11 text-3" data-testid="painel-note">
          {note}
        </div>
      )}
    </div>
  );
}
