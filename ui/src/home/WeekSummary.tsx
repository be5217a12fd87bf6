// The Home's summary of the last seven days of the project.
import { formatCount, formatMoney, formatPercent } from "../base/format";
import { useMetrics } from "../history";
import { mainProjectOf } from "../runs";
import { Button } from "../base/dialogs/Button";
import { openPainelTab } from "../base/navigation";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { weekValues } from "./week_summary";

function openWeekInPainel() {
  uiStore.setSlice("painel", (painel) => ({ filters: { ...painel.filters, period: "7d" } }));
  openPainelTab("overview");
}

export function WeekSummary({ project }: { project: string }) {
  const metrics = useMetrics(mainProjectOf(project));
  const values = metrics.dataset ? weekValues(metrics.dataset, Date.now()) : null;
  let body;
  if (metrics.status === "loading" && !metrics.dataset) {
    body = (
      <p role="status" aria-busy="true" className="text-12 text-3">
        {translate("home.week.loading")}
      </p>
    );
  } else if (metrics.status === "error") {
    body = (
      <p role="alert" className="text-12" data-testid="week-summary-empty">
        {translate("home.week.error")}
      </p>
    );
  } else if (!values) {
    body = (
      <p className="text-12 text-3" data-testid="week-summary-empty">
        {translate("home.week.empty")}
      </p>
    );
  } else {
    const none = translate("home.week.none");
    body = (
      <dl className="week-values" aria-label={translate("home.week.values")}>
        <div data-testid="week-phases">
          <dt className="text-11 text-3">{translate("home.week.phases")}</dt>
          <dd>{formatCount(values.phases)}</dd>
        </div>
        <div data-testid="week-firstTry">
          <dt className="text-11 text-3">{translate("home.week.firstTry")}</dt>
          <dd>{values.firstTryPct === null ? none : formatPercent(values.firstTryPct)}</dd>
        </div>
        <div data-testid="week-cost">
          <dt className="text-11 text-3">{translate("home.week.cost")}</dt>
          <dd>{values.costUsd === null ? none : formatMoney(values.costUsd)}</dd>
        </div>
      </dl>
    );
  }
  return (
    <section className="home-card" data-testid="week-summary" aria-label={translate("home.week.title")}>
      <h2 className="text-13 font-semibold text-strong">{translate("home.week.title")}</h2>
      <p className="text-11 text-3">{translate("home.week.subtitle")}</p>
      {body}
      {!(metrics.status === "loading" && !metrics.dataset) && (
        <Button variant="ghost" onClick={openWeekInPainel}>
          {translate("home.week.painel")}
        </Button>
      )}
    </section>
  );
}
