// The most expensive cards: cost with a bar scaled to the highest, hours and retries.
import { translate } from "../../base/translate";
import { HorizontalBar } from "../charts/HorizontalBar";
import { seriesVar } from "../charts/colors";
import { formatCount, formatDecimal } from "../../base/format";
import { moneyText } from "../painel_text";
import type { PainelView } from "../types";
import { BlockEmpty, BlockFrame, BlockSkeleton } from "./BlockFrame";

export function TopCardsBlock({ view }: { view: PainelView | null }) {
  const title = translate("painel.topCards.title");
  if (!view) return <BlockFrame title={title}><BlockSkeleton shape="table" /></BlockFrame>;
  if (!view.topCards.ok) return <BlockFrame title={title}><BlockEmpty reason={view.topCards.reason} /></BlockFrame>;
  const highest = Math.max(0, ...view.topCards.value.map((c) => c.costUsd));
  return (
    <BlockFrame title={title}>
      <table className="painel-table text-12">
        <thead>
          <tr>
            {["card", "cost", "hours", "retries"].map((column) => (
              <th key={column} scope="col" className="text-11 text-3">
                {translate(`painel.topCards.col.${column}`)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {view.topCards.value.map((card, i) => (
            <tr key={card.cardId} data-testid="top-card">
              <td className={card.named ? "" : "font-mono text-3"} data-testid="top-card-name">
                {card.name}
              </td>
              <td>
                <div className="painel-cell-bar">
                  {moneyText(card.cost, view.currency)}
                  <HorizontalBar label={card.name} segments={[{ key: card.cardId, value: card.costUsd, color: seriesVar(i === 0 ? 0 : 7) }]} max={highest} />
                </div>
              </td>
              <td>{formatDecimal(card.hours)}</td>
              <td>{formatCount(card.retries)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </BlockFrame>
  );
}
