// One column of the board: its header and every card of its list, those the filters leave out
// kept in place but hidden, so that typing in the search or clearing it never rebuilds tiles.
import { memo, useMemo, type KeyboardEvent, type PointerEvent } from "react";
import { plural, translate } from "../base/translate";
import { columnColour, type Column } from "./board_model";
import { CardTile, type CardFeature } from "./CardTile";
import type { TrelloCard } from "./trello_types";

export interface BoardColumnProps {
  column: Column;
  /** The column's cards that pass the filters; the column's own array when all of them do. */
  shown: readonly TrelloCard[];
  index: number;
  /** Whether the filters left this column with no card to show. */
  filtered: boolean;
  done: boolean;
  /** Set only on the column under a drag: the card the drop lands before, or null for the end. */
  dropBeforeId: string | null | undefined;
  // The ids below are given to a column only when it holds that card, so other columns keep their props.
  draggedId: string | null;
  activeCardId: string | null;
  openCardId: string | null;
  moving: readonly string[];
  cardFeature?: (cardId: string) => CardFeature | null | undefined;
  hintId: string;
  onOpen: (card: TrelloCard) => void;
  onPointerDown: (card: TrelloCard, event: PointerEvent<HTMLButtonElement>) => void;
  onKeyDown: (card: TrelloCard, event: KeyboardEvent<HTMLButtonElement>) => void;
}

export const BoardColumn = memo(function BoardColumn(props: BoardColumnProps) {
  const { column, shown, index, filtered, done, dropBeforeId, hintId } = props;
  const visible = useMemo(() => (shown === column.cards ? null : new Set(shown.map((card) => card.id))), [shown, column.cards]);
  const total = column.cards.length;
  const target = dropBeforeId !== undefined;
  return (
    <section
      className={`trello-column bg-panel rounded-md ${target ? "is-target" : ""}`}
      data-list-id={column.list.id}
      data-testid="trello-column"
      aria-label={column.list.name}
    >
      <header className="trello-column-header">
        <span className={`trello-column-dot rounded-full ${columnColour(index)}`} aria-hidden="true" />
        <span className="text-12 font-semibold text-strong trello-column-name">{column.list.name}</span>
        {done && (
          <span className="status-pill rounded-full text-11" data-tone="success" title={translate("trello.done.badge.title")}>
            {translate("trello.done.badge")}
          </span>
        )}
        <span className="text-11 text-3" title={plural("trello.column.count", total)}>
          {total}
        </span>
      </header>
      <div className="trello-column-cards">
        {column.cards.map((card) => (
          <div key={card.id} className="trello-card-slot" hidden={(visible !== null && !visible.has(card.id)) || undefined}>
            {dropBeforeId === card.id && <div className="trello-drop-indicator" data-testid="trello-drop-indicator" />}
            <CardTile
              card={card}
              active={card.id === props.activeCardId}
              open={card.id === props.openCardId}
              dragged={card.id === props.draggedId}
              moving={props.moving.includes(card.id)}
              feature={props.cardFeature?.(card.id) ?? null}
              hintId={hintId}
              onOpen={props.onOpen}
              onPointerDown={props.onPointerDown}
              onKeyDown={props.onKeyDown}
            />
          </div>
        ))}
        {dropBeforeId === null && <div className="trello-drop-indicator" data-testid="trello-drop-indicator" />}
        {shown.length === 0 && (
          <p className="text-12 text-3 trello-column-empty">{translate(filtered && total > 0 ? "trello.column.filtered" : "trello.column.empty")}</p>
        )}
      </div>
    </section>
  );
});
