// Opening and closing a card's sheet and reading the card's detail into it.
import { invokeCommand } from "../base/adapter";
import { handleTrelloError } from "./connection_actions";
import { emptySheet } from "./trello_state";
import type { CardDetail } from "./trello_types";
import { parseTrelloError } from "./trello_errors";
import { setTrello, trelloState } from "./trello_store";

export async function openCardSheet(cardId: string): Promise<void> {
  setTrello((current) => ({
    sheet: { cardId, generation: current.sheet.generation + 1, status: "loading", data: null, error: null },
    openError: null,
  }));
  await loadCardDetail(cardId);
}

export async function loadCardDetail(cardId: string): Promise<void> {
  const generation = trelloState().sheet.generation;
  const same = () => trelloState().sheet.generation === generation && trelloState().sheet.cardId === cardId;
  setTrello((current) => ({ sheet: { ...current.sheet, status: "loading", error: null } }));
  try {
    const data = await invokeCommand<CardDetail>("trello_card_detail", { cardId });
    if (same()) setTrello((current) => ({ sheet: { ...current.sheet, status: "ok", data } }));
  } catch (error) {
    if (!same()) return;
    const parsed = parseTrelloError(error);
    if (parsed.kind === "invalid_token" || parsed.kind === "not_connected" || parsed.kind === "no_api_key") handleTrelloError(error);
    else setTrello((current) => ({ sheet: { ...current.sheet, status: "error", error: parsed } }));
  }
}

export function closeCardSheet(): void {
  const cardId = trelloState().sheet.cardId;
  setTrello((current) => ({ sheet: emptySheet(current.sheet.generation + 1) }));
  if (cardId === null) return;
  requestAnimationFrame(() => {
    const tile = document.querySelector<HTMLElement>(`[data-testid="trello-card"][data-card-id="${CSS.escape(cardId)}"]`);
    tile?.focus();
  });
}
