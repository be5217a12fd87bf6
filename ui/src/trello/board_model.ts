// Values derived from a board: columns, labels and members for the filters, colours, positions,
// the summary and the sync status text.
import { plural, translate } from "../base/translate";
import type { TrelloFilters, TrelloUiError } from "./trello_state";
import type { BoardView, CardLabel, TrelloCard, TrelloList, TrelloMember } from "./trello_types";
import { syncErrorText } from "./trello_errors";

export interface Column {
  list: TrelloList;
  cards: TrelloCard[];
}

const byPos = <T extends { pos: number }>(a: T, b: T) => a.pos - b.pos;

export function sortedLists(board: BoardView): TrelloList[] {
  return [...board.lists].sort(byPos);
}

export function cardsOfList(board: BoardView, listId: string): TrelloCard[] {
  return board.cards.filter((card) => card.idList === listId).sort(byPos);
}

export function boardColumns(board: BoardView): Column[] {
  const byList = new Map<string, TrelloCard[]>();
  for (const list of board.lists) byList.set(list.id, []);
  for (const card of board.cards) byList.get(card.idList)?.push(card);
  return sortedLists(board).map((list) => ({ list, cards: (byList.get(list.id) ?? []).sort(byPos) }));
}

function sameColumn(a: Column, b: Column): boolean {
  return a.list === b.list && a.cards.length === b.cards.length && a.cards.every((card, index) => card === b.cards[index]);
}

/**
 * The new columns, each replaced by its previous object when it holds the same list and cards, so
 * that a move or an edit redraws only the columns it touched.
 */
export function reuseColumns(previous: readonly Column[], next: Column[]): Column[] {
  const before = new Map(previous.map((column) => [column.list.id, column]));
  return next.map((column) => {
    const old = before.get(column.list.id);
    return old && sameColumn(old, column) ? old : column;
  });
}

export function labelKey(label: CardLabel): string {
  return `${label.name}|${label.color ?? ""}`;
}

export function labelText(label: CardLabel): string {
  if (/\S/.test(label.name)) return label.name;
  return label.color ?? "";
}

export function shownLabels(labels: readonly CardLabel[]): CardLabel[] {
  return labels.filter((label) => labelText(label) !== "");
}

export function boardLabels(board: BoardView): CardLabel[] {
  const seen = new Set<string>();
  const out: CardLabel[] = [];
  for (const card of board.cards) {
    for (const label of card.labels) {
      if (!/\S/.test(label.name) && !label.color) continue;
      const key = labelKey(label);
      if (seen.has(key)) continue;
      seen.add(key);
      out.push(label);
    }
  }
  return out;
}

// Made on first use: building a collator costs milliseconds, and this module loads with the page.
let collator: Intl.Collator | null = null;

export function boardMembers(board: BoardView): TrelloMember[] {
  const byId = new Map<string, TrelloMember>();
  for (const card of board.cards) for (const member of card.members) if (!byId.has(member.id)) byId.set(member.id, member);
  return [...byId.values()].sort((a, b) => (collator ??= new Intl.Collator("pt-BR")).compare(a.fullName, b.fullName));
}

export function formMembers(board: BoardView): TrelloMember[] {
  return board.members.length > 0 ? board.members : boardMembers(board);
}

export function filtersActive(filters: TrelloFilters): boolean {
  return filters.query.trim() !== "" || filters.labelKeys.length > 0 || filters.memberIds.length > 0;
}

// Cards are never changed in place (a change makes a new card), so each one's lower-cased name is
// worked out once and reused by every keystroke of the search.
const searchTexts = new WeakMap<TrelloCard, string>();

function searchText(card: TrelloCard): string {
  let text = searchTexts.get(card);
  if (text === undefined) {
    text = card.name.toLocaleLowerCase("pt-BR");
    searchTexts.set(card, text);
  }
  return text;
}

/** Whether a card passes the filters; `query` is already trimmed and lower-cased. */
function cardMatches(card: TrelloCard, query: string, filters: TrelloFilters): boolean {
  if (query && !searchText(card).includes(query)) return false;
  if (filters.labelKeys.length > 0 && !card.labels.some((label) => filters.labelKeys.includes(labelKey(label)))) return false;
  if (filters.memberIds.length > 0 && !card.members.some((member) => filters.memberIds.includes(member.id))) return false;
  return true;
}

/** The columns with only their matching cards; a column whose cards all match is answered as given. */
export function filterColumns(columns: Column[], filters: TrelloFilters): Column[] {
  if (!filtersActive(filters)) return columns;
  const query = filters.query.trim().toLocaleLowerCase("pt-BR");
  return columns.map((column) => {
    const cards = column.cards.filter((card) => cardMatches(card, query, filters));
    return cards.length === column.cards.length ? column : { list: column.list, cards };
  });
}

/** Drops the chosen labels and members the new board no longer has; the query stays. */
export function pruneFilters(filters: TrelloFilters, board: BoardView): TrelloFilters {
  const keys = new Set(boardLabels(board).map(labelKey));
  const members = new Set(boardMembers(board).map((member) => member.id));
  return {
    query: filters.query,
    labelKeys: filters.labelKeys.filter((key) => keys.has(key)),
    memberIds: filters.memberIds.filter((id) => members.has(id)),
  };
}

const COLUMN_CLASSES = ["text-3 bg-current", "bg-accent", "bg-warning-dot", "bg-success-dot", "text-purple-fg bg-current", "bg-danger-dot"];

export function columnColour(index: number): string {
  return COLUMN_CLASSES[index % COLUMN_CLASSES.length];
}

const HUES = ["green", "yellow", "orange", "red", "purple", "blue", "sky", "lime", "pink", "black"];

/** The chip's colour class: a Trello hue with its intensity, or the neutral one. */
export function labelChipClass(color: string | null): string {
  const match = color ? /^([a-z]+)(?:_(dark|light))?$/.exec(color) : null;
  const name = !match || !HUES.includes(match[1]) ? "label-neutral" : `label-${match[1]}${match[2] ? `-${match[2]}` : ""}`;
  return `bg-${name}-bg text-${name}-fg`;
}

export function boardSummary(board: BoardView): string {
  return translate("trello.summary", {
    cards: plural("trello.summary.cards", board.cards.length),
    columns: plural("trello.summary.columns", board.lists.length),
  });
}

/**
 * Where a card lands in a list, before the card `beforeId` or at the end (`card_move_position`).
 * Positions are computed over the list's other cards, by `pos`.
 */
export function cardMovePosition(board: BoardView, cardId: string, listId: string, beforeId: string | null): number {
  const others = board.cards.filter((card) => card.idList === listId && card.id !== cardId).sort(byPos);
  const index = beforeId === null ? -1 : others.findIndex((card) => card.id === beforeId);
  if (index < 0) return others.length === 0 ? 65536 : others[others.length - 1].pos + 65536;
  if (index === 0) return others[0].pos / 2;
  return (others[index - 1].pos + others[index].pos) / 2;
}

export interface SyncStatus {
  tone: "warning" | "success" | "neutral";
  text: string;
}

export function syncStatus(syncError: TrelloUiError | null, lastSyncedAt: number | null, now: number): SyncStatus {
  if (syncError) return { tone: "warning", text: syncErrorText(syncError) };
  if (lastSyncedAt === null) return { tone: "neutral", text: translate("trello.sync.loading") };
  const seconds = Math.max(0, (now - lastSyncedAt) / 1000);
  if (seconds < 60) return { tone: "success", text: translate("trello.sync.now") };
  if (seconds < 3600) return { tone: "success", text: plural("trello.sync.minutes", Math.floor(seconds / 60)) };
  return { tone: "success", text: plural("trello.sync.hours", Math.floor(seconds / 3600)) };
}

export function memberInitials(member: TrelloMember): string {
  return member.initials || "?";
}
