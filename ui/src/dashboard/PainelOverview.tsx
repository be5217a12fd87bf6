// The dashboard's overview: header with the period summary, filters and export, the six
// indicator cards and the blocks. Trello-fed cards and blocks show skeletons until their feeds arrive.
import { useEffect, useState } from "react";
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { ActivityBlock } from "./blocks/ActivityBlock";
import { CostPerDayBlock } from "./blocks/CostPerDayBlock";
import { EnginesBlock } from "./blocks/EnginesBlock";
import { QualityBlock } from "./blocks/QualityBlock";
import { TimeSpentBlock } from "./blocks/TimeSpentBlock";
import { TopCardsBlock } from "./blocks/TopCardsBlock";
import { WeeksBlock } from "./blocks/WeeksBlock";
import { formatDate, formatRelative } from "../base/format";
import { KpiCard, KpiSkeleton } from "./KpiCard";
import { exportPainelPdf } from "./painel_actions";
import { PainelFilterBar } from "./PainelFilterBar";
import { painelFilters } from "./painel_slice";
import { periodLabel } from "./painel_text";
import type { KpiId } from "./types";
import { periodWindows } from "./windows";

const KPI_ORDER: KpiId[] = ["deliveries", "leadTime", "firstTrySuccess", "totalCost", "costPerDelivery", "budget"];
const TRELLO_KPIS = new Set<KpiId>(["deliveries", "leadTime", "costPerDelivery"]);

/** The current time, refreshed every minute. */
function useMinuteClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

function ExportControl({ busy }: { busy: boolean }) {
  const status = useUiState((state) => state.painel.exportStatus);
  const exporting = status.state === "exporting";
  return (
    <div className="painel-export">
      <Button variant="secondary" data-testid="painel-export" disabled={busy || exporting} aria-busy={exporting || undefined} onClick={() => void exportPainelPdf()}>
        {translate("painel.export")}
      </Button>
      {exporting ? (
        <p role="status" className="text-11 text-3" data-testid="painel-export-status">
          {translate("painel.export.running")}
        </p>
      ) : status.message ? (
        <p role={status.state === "error" ? "alert" : "status"} className={`text-11 ${status.state === "error" ? "text-danger-fg" : "text-2"}`} data-testid="painel-export-status">
          {status.message}
        </p>
      ) : null}
    </div>
  );
}

export function PainelOverview() {
  const painel = useUiState((state) => state.painel);
  const nowMs = useMinuteClock();
  const loading = painel.loading || (!painel.view && !painel.error);
  const view = loading ? null : painel.view;
  const trelloView = view && !painel.trelloLoading ? view : null;
  const filters = painelFilters(painel.filters);
  const window = painel.view?.window ?? periodWindows(filters.period, new Date(nowMs)).window;
  const busy = !painel.view || loading || painel.trelloLoading;

  return (
    <div className="painel-overview" data-testid="painel-overview">
      <header className="painel-header">
        <div>
          <h2 className="text-20 font-semibold text-strong">{translate("painel.title")}</h2>
          <p className="text-12 text-2" data-testid="painel-summary">
            {translate("painel.summary", { period: periodLabel(filters.period), from: formatDate(window.from), to: formatDate(window.to) })}
          </p>
          <p className="text-11 text-3" data-testid="painel-updated">
            {painel.trelloReadAt === null ? translate("painel.trello.notRead") : translate("painel.trello.readAt", { ago: formatRelative(painel.trelloReadAt / 1000, nowMs) })}
          </p>
        </div>
        <PainelFilterBar />
        <ExportControl busy={busy} />
      </header>
      {painel.error && (
        <div role="alert" className="painel-error text-12">
          {painel.error}
        </div>
      )}
      {(loading || painel.trelloLoading) && (
        <p role="status" className="sr-only">
          {translate("painel.loading")}
        </p>
      )}
      {(painel.view || loading) && (
        <>
          <div role="group" aria-label={translate("painel.kpis")} className="kpi-grid">
            {KPI_ORDER.map((id) => {
              const source = TRELLO_KPIS.has(id) ? trelloView : view;
              const kpi = source?.kpis.find((k) => k.id === id);
              return kpi ? <KpiCard key={id} kpi={kpi} currency={source!.currency} /> : <KpiSkeleton key={id} id={id} />;
            })}
          </div>
          <div className="painel-row painel-row-2">
            <WeeksBlock view={trelloView} />
            <TimeSpentBlock view={trelloView} />
          </div>
          <CostPerDayBlock view={view} />
          <EnginesBlock view={view} />
          <div className="painel-row painel-row-2">
            <QualityBlock view={trelloView} />
            <TopCardsBlock view={trelloView} />
          </div>
          <ActivityBlock view={trelloView} nowMs={nowMs} />
        </>
      )}
    </div>
  );
}
