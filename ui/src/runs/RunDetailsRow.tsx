// The run panel's details row; the run id and model only with technical details on.
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import type { RunDetails } from "./run_details";

export function RunDetailsRow({ details }: { details: RunDetails }) {
  const technical = useUiState((state) => state.ui.technicalDetails);
  const items: Array<[string, string]> = [
    ["project", details.project],
    ["engine", details.engine],
    ["status", details.status],
    ["phase", details.phase],
    ["cycle", details.cycle],
    ["gate", details.gate],
    ["activity", details.activity],
  ];
  if (technical) items.push(["run", details.runId], ["model", details.model]);
  return (
    <dl className="run-details text-12" data-testid="run-details">
      {items.map(([key, value]) => (
        <div key={key}>
          <dt className="text-11 text-3">{translate(`run.header.${key}`)}</dt>
          <dd title={value}>{value}</dd>
        </div>
      ))}
    </dl>
  );
}
