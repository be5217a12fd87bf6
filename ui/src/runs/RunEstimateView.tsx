// The estimate block: its label, the time and, when known, the cost.
import { translate } from "../base/translate";
import type { RunEstimate } from "./estimate";
import { costText, minutesText } from "./estimate_texts";

export function RunEstimateView({ estimate }: { estimate: RunEstimate }) {
  return (
    <dl className="run-estimate text-12" aria-label={translate("estimate.label", { phases: estimate.phases })} data-testid="run-estimate">
      <div>
        <dt className="text-3">{translate("estimate.time")}</dt>
        <dd data-testid="run-estimate-time">{minutesText(estimate.minutes)}</dd>
      </div>
      {estimate.cost && (
        <div>
          <dt className="text-3">{translate("estimate.cost")}</dt>
          <dd data-testid="run-estimate-cost">{costText(estimate.cost)}</dd>
        </div>
      )}
    </dl>
  );
}
