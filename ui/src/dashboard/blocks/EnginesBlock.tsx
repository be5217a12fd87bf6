// The engines table: use, executions, tokens, cost, success, p95 latency and cost per done phase.
import { translate } from "../../base/translate";
import { HorizontalBar } from "../charts/HorizontalBar";
import { seriesVar } from "../charts/colors";
import { formatCount, formatDuration, formatPercent, formatTokens } from "../../base/format";
import { moneyText } from "../painel_text";
import type { PainelView } from "../types";
import { BlockEmpty, BlockFrame, BlockSkeleton } from "./BlockFrame";

const COLUMNS = ["engine", "mainUse", "runs", "tokens", "cost", "success", "latency", "costPerPhase"] as const;

export function EnginesBlock({ view }: { view: PainelView | null }) {
  const title = translate("painel.engines.title");
  if (!view) return <BlockFrame title={title}><BlockSkeleton shape="table" /></BlockFrame>;
  if (!view.engines.ok) return <BlockFrame title={title}><BlockEmpty reason={view.engines.reason} /></BlockFrame>;
  const none = translate("painel.engines.none");
  return (
    <BlockFrame title={title}>
      <table className="painel-table text-12">
        <thead>
          <tr>
            {COLUMNS.map((column) => (
              <th key={column} scope="col" className="text-11 text-3">
                {translate(`painel.engines.col.${column}`)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {view.engines.value.map((row) => (
            <tr key={row.model} data-testid="engine-row">
              <td>
                {row.model}
                {row.model !== row.engine && <div className="text-11 text-3">{translate("painel.engines.engineOf", { engine: row.engine })}</div>}
              </td>
              <td>{row.mainUse}</td>
              <td>{formatCount(row.executions)}</td>
              <td>{translate("painel.engines.tokens", { input: formatTokens(row.tokens.input), output: formatTokens(row.tokens.output), cache: formatTokens(row.tokens.cache) })}</td>
              <td>{moneyText(row.cost, view.currency)}</td>
              <td>
                {row.success.pct === null ? (
                  none
                ) : (
                  <div className="painel-cell-bar">
                    {formatPercent(row.success.pct)}
                    <HorizontalBar label={translate("painel.engines.col.success")} segments={[{ key: "success", value: row.success.pct, color: seriesVar(1) }]} max={100} />
                  </div>
                )}
              </td>
              <td>{row.p95Seconds === null ? none : formatDuration(row.p95Seconds)}</td>
              <td>{moneyText(row.costPerDonePhase, view.currency)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </BlockFrame>
  );
}
