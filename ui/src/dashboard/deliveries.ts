// Deliveries and lead times from the boards' card moves: the feeds' usable state, the cards that
// reached the delivered list in a window, and the time each took from the in-progress list.
import type { BoardFeed, BoardLabel, BoardMove, Outcome, Reason, Window } from "./types";
import { fail, ok } from "./types";
import { inside } from "./windows";

export interface Delivery {
  boardId: string;
  cardId: string;
  name: string;
  deliveredAt: number;
  label: BoardLabel | null;
  timeline: BoardMove[];
  index: number;
  feed: BoardFeed;
}

export interface LeadSample {
  delivery: Delivery;
  startIndex: number;
  seconds: number;
}

/** Whether the feeds can be used; else the reason shown in their place. */
export function feedStatus(feeds: readonly BoardFeed[], connected: boolean): Reason | null {
  if (!connected) return "trello_not_connected";
  if (feeds.length === 0) return "no_board";
  if (feeds.some((feed) => feed.moves === null)) return "trello_error";
  if (feeds.every((feed) => !feed.doneListId)) return "no_done_list";
  return null;
}

/** Moves grouped by card, in order of first appearance, each sorted by date (stable). */
export function timelines(moves: readonly BoardMove[]): BoardMove[][] {
  const groups = new Map<string, BoardMove[]>();
  for (const move of moves) {
    const group = groups.get(move.cardId);
    if (group) group.push(move);
    else groups.set(move.cardId, [move]);
  }
  return [...groups.values()].map((group) => [...group].sort((a, b) => a.date - b.date));
}

/** The first arrival in the delivered list inside the window of every card, each card counted once. */
export function deliveriesIn(feeds: readonly BoardFeed[], window: Window): Delivery[] {
  const counted = new Set<string>();
  const found: Delivery[] = [];
  for (const feed of feeds) {
    if (!feed.doneListId || !feed.moves) continue;
    const cards = new Map(feed.moves.cards.map((card) => [card.cardId, card]));
    for (const timeline of timelines(feed.moves.moves)) {
      const cardId = timeline[0].cardId;
      if (counted.has(cardId)) continue;
      const index = timeline.findIndex((move) => move.toListId === feed.doneListId && inside(window, move.date));
      if (index < 0) continue;
      counted.add(cardId);
      const card = cards.get(cardId);
      found.push({
        boardId: feed.boardId,
        cardId,
        name: card?.name ?? timeline[index].cardName,
        deliveredAt: timeline[index].date,
        label: card?.labels[0] ?? null,
        timeline,
        index,
        feed,
      });
    }
  }
  return found;
}

export function leadSamples(deliveries: readonly Delivery[]): LeadSample[] {
  const samples: LeadSample[] = [];
  for (const delivery of deliveries) {
    const listId = delivery.feed.inProgressListId;
    if (!listId) continue;
    const startIndex = delivery.timeline.findIndex((move, i) => i < delivery.index && move.toListId === listId);
    if (startIndex < 0) continue;
    samples.push({ delivery, startIndex, seconds: delivery.deliveredAt - delivery.timeline[startIndex].date });
  }
  return samples;
}

export function median(values: readonly number[]): number | null {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/** Median lead time in seconds of the deliveries. */
export function leadTime(feeds: readonly BoardFeed[], deliveries: readonly Delivery[]): Outcome<{ seconds: number; samples: LeadSample[] }> {
  if (!feeds.some((feed) => feed.inProgressListId)) return fail("no_in_progress_list");
  const samples = leadSamples(deliveries);
  const seconds = median(samples.map((sample) => sample.seconds));
  return seconds === null ? fail("no_data") : ok({ seconds, samples });
}
