// The board's columns of cards, with moves by dragging (from 5 px, with a ghost, edge scrolling)
// and by Alt + arrows, each announced in a polite live region.
import { useCallback, useDeferredValue, useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";
import { moveCard } from "./board_actions";
import { BoardColumn } from "./BoardColumn";
import { boardColumns, cardsOfList, filterColumns, filtersActive, reuseColumns, type Column } from "./board_model";
import { openCardSheet } from "./card_sheet";
import type { CardFeature } from "./CardTile";
import type { BoardView, TrelloCard } from "./trello_types";

const DRAG_START = 5;
const EDGE = 48;
const STEP = 16;
const NO_CARDS: readonly string[] = [];

interface DragState {
  cardId: string;
  width: number;
  offsetX: number;
  offsetY: number;
  x: number;
  y: number;
  listId: string | null;
  beforeId: string | null;
}

/** The drop target under a pointer: the nearest column horizontally, then the first card below. */
function dropTarget(board: HTMLElement, x: number, y: number, cardId: string): { listId: string; beforeId: string | null } | null {
  let best: { element: HTMLElement; distance: number } | null = null;
  for (const element of board.querySelectorAll<HTMLElement>("[data-list-id]")) {
    const box = element.getBoundingClientRect();
    const distance = x < box.left ? box.left - x : x > box.right ? x - box.right : 0;
    if (!best || distance < best.distance) best = { element, distance };
  }
  if (!best) return null;
  let beforeId: string | null = null;
  for (const tile of best.element.querySelectorAll<HTMLElement>('.trello-card-slot:not([hidden]) > [data-testid="trello-card"]')) {
    if (tile.dataset.cardId === cardId) continue;
    const box = tile.getBoundingClientRect();
    if (box.top + box.height / 2 > y) {
      beforeId = tile.dataset.cardId ?? null;
      break;
    }
  }
  return { listId: best.element.dataset.listId!, beforeId };
}

function announceText(board: BoardView, cardId: string): string {
  const card = board.cards.find((candidate) => candidate.id === cardId);
  if (!card) return "";
  const cards = cardsOfList(board, card.idList);
  const list = board.lists.find((candidate) => candidate.id === card.idList);
  return translate("trello.move.announce", {
    card: card.name,
    list: list?.name ?? "",
    n: cards.findIndex((candidate) => candidate.id === cardId) + 1,
    total: cards.length,
  });
}

/** Where Alt + an arrow sends a card, in the displayed order; null when it stays. */
export function keyboardTarget(columns: Column[], cardId: string, key: string): { listId: string; beforeId: string | null } | null {
  const col = columns.findIndex((column) => column.cards.some((card) => card.id === cardId));
  if (col < 0) return null;
  const cards = columns[col].cards;
  const index = cards.findIndex((card) => card.id === cardId);
  const listId = columns[col].list.id;
  if (key === "ArrowUp") return index === 0 ? null : { listId, beforeId: cards[index - 1].id };
  if (key === "ArrowDown") {
    if (index === cards.length - 1) return null;
    return { listId, beforeId: cards[index + 2]?.id ?? null };
  }
  const next = key === "ArrowLeft" ? col - 1 : key === "ArrowRight" ? col + 1 : -1;
  if (next < 0 || next >= columns.length) return null;
  const first = columns[next].cards.find((card) => card.id !== cardId);
  return { listId: columns[next].list.id, beforeId: first ? first.id : null };
}

export interface BoardColumnsProps {
  board: BoardView;
  doneListId: string | null;
  activeCardId: string | null;
  cardFeature?: (cardId: string) => CardFeature | null | undefined;
}

export function BoardColumns({ board, doneListId, activeCardId, cardFeature }: BoardColumnsProps) {
  const hintId = useId();
  // Typing in the search stays responsive: the columns follow the filters in a deferred render.
  const filters = useDeferredValue(useUiState((state) => state.trello.filters));
  const moving = useUiState((state) => state.trello.moving);
  const openCardId = useUiState((state) => state.trello.sheet.cardId);
  const [drag, setDrag] = useState<DragState | null>(null);
  const [announce, setAnnounce] = useState("");
  const area = useRef<HTMLDivElement>(null);
  const suppressClick = useRef(false);
  const previous = useRef<Column[]>([]);
  const all = useMemo(() => reuseColumns(previous.current, boardColumns(board)), [board]);
  previous.current = all;
  const listOfCard = useMemo(() => new Map(board.cards.map((card) => [card.id, card.idList])), [board]);
  // The columns as displayed. Each keystroke filters again; a column left with the same cards as
  // before keeps its object.
  const shown = useRef<Column[]>([]);
  const columns = useMemo(() => reuseColumns(shown.current, filterColumns(all, filters)), [all, filters]);
  shown.current = columns;
  const filtered = filtersActive(filters);

  const focusCard = (cardId: string) =>
    requestAnimationFrame(() => area.current?.querySelector<HTMLElement>(`[data-card-id="${CSS.escape(cardId)}"]`)?.focus());

  const move = async (cardId: string, listId: string, beforeId: string | null) => {
    const moved = await moveCard(cardId, listId, beforeId);
    focusCard(cardId);
    const now = uiStore.getState().trello.board;
    if (moved && now) setAnnounce(announceText(now, cardId));
  };

  const onKeyDown = useCallback((card: TrelloCard, event: KeyboardEvent<HTMLButtonElement>) => {
    if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || !event.key.startsWith("Arrow")) return;
    event.preventDefault();
    const target = keyboardTarget(shown.current, card.id, event.key);
    if (target) void move(card.id, target.listId, target.beforeId);
  }, []);

  const onPointerDown = useCallback((card: TrelloCard, event: PointerEvent<HTMLButtonElement>) => {
    if (event.button !== 0 || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    suppressClick.current = false;
    const tile = event.currentTarget.getBoundingClientRect();
    const start = { x: event.clientX, y: event.clientY };
    let current: DragState | null = null;
    const boardArea = area.current!;
    const finish = (drop: boolean) => {
      document.removeEventListener("pointermove", onMove);
      document.removeEventListener("pointerup", onUp);
      document.removeEventListener("keydown", onKey, true);
      window.removeEventListener("blur", onBlur);
      document.body.classList.remove("cursor-grabbing", "select-none");
      const last = current;
      current = null;
      setDrag(null);
      // The click that ends a drag comes right after the button is released; later ones open cards.
      if (last) window.setTimeout(() => (suppressClick.current = false), 0);
      if (drop && last?.listId) void move(last.cardId, last.listId, last.beforeId);
    };
    const onMove = (moveEvent: globalThis.PointerEvent) => {
      if (!current) {
        if (Math.hypot(moveEvent.clientX - start.x, moveEvent.clientY - start.y) < DRAG_START) return;
        document.body.classList.add("cursor-grabbing", "select-none");
        suppressClick.current = true;
      }
      const box = boardArea.getBoundingClientRect();
      if (moveEvent.clientX < box.left + EDGE) boardArea.scrollLeft -= STEP;
      else if (moveEvent.clientX > box.right - EDGE) boardArea.scrollLeft += STEP;
      const target = dropTarget(boardArea, moveEvent.clientX, moveEvent.clientY, card.id);
      const cardsArea = target ? boardArea.querySelector<HTMLElement>(`[data-list-id="${CSS.escape(target.listId)}"] .trello-column-cards`) : null;
      if (cardsArea) {
        const cardsBox = cardsArea.getBoundingClientRect();
        if (moveEvent.clientY < cardsBox.top + EDGE) cardsArea.scrollTop -= STEP;
        else if (moveEvent.clientY > cardsBox.bottom - EDGE) cardsArea.scrollTop += STEP;
      }
      current = {
        cardId: card.id,
        width: tile.width,
        offsetX: start.x - tile.left,
        offsetY: start.y - tile.top,
        x: moveEvent.clientX,
        y: moveEvent.clientY,
        listId: target?.listId ?? null,
        beforeId: target?.beforeId ?? null,
      };
      setDrag(current);
    };
    const onUp = () => finish(current !== null);
    const onKey = (keyEvent: globalThis.KeyboardEvent) => {
      if (keyEvent.key !== "Escape" || !current) return;
      keyEvent.preventDefault();
      keyEvent.stopPropagation();
      finish(false);
    };
    const onBlur = () => finish(false);
    document.addEventListener("pointermove", onMove);
    document.addEventListener("pointerup", onUp);
    document.addEventListener("keydown", onKey, true);
    window.addEventListener("blur", onBlur);
  }, []);

  const onOpen = useCallback((card: TrelloCard) => {
    if (suppressClick.current) {
      suppressClick.current = false;
      return;
    }
    void openCardSheet(card.id);
  }, []);

  useEffect(() => () => document.body.classList.remove("cursor-grabbing", "select-none"), []);

  const draggedCard = drag ? board.cards.find((card) => card.id === drag.cardId) : undefined;
  const listOf = (cardId: string | null | undefined) => (cardId ? listOfCard.get(cardId) : undefined);
  return (
    <div ref={area} className="trello-columns" data-testid="trello-columns">
      <span id={hintId} hidden>
        {translate("trello.move.hint")}
      </span>
      <div className="sr-only" aria-live="polite" data-testid="trello-live">
        {announce}
      </div>
      {all.map((column, index) => {
        const listId = column.list.id;
        const only = (cardId: string | null | undefined) => (cardId && listOf(cardId) === listId ? cardId : null);
        return (
          <BoardColumn
            key={listId}
            column={column}
            shown={columns[index].cards}
            index={index}
            filtered={filtered && columns[index].cards.length === 0}
            done={doneListId === listId}
            dropBeforeId={drag?.listId === listId ? drag.beforeId : undefined}
            draggedId={only(drag?.cardId)}
            activeCardId={only(activeCardId)}
            openCardId={only(openCardId)}
            moving={moving.some((cardId) => listOf(cardId) === listId) ? moving : NO_CARDS}
            cardFeature={cardFeature}
            hintId={hintId}
            onOpen={onOpen}
            onPointerDown={onPointerDown}
            onKeyDown={onKeyDown}
          />
        );
      })}
      {drag && draggedCard && (
        <div
          className="trello-ghost bg-kanban-card rounded-md text-13"
          aria-hidden="true"
          style={{ width: drag.width, left: drag.x - drag.offsetX, top: drag.y - drag.offsetY }}
        >
          {draggedCard.name}
        </div>
      )}
    </div>
  );
}
