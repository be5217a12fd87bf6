// Opening a card's sheet, reading its detail, and writing cards (manual creation, edits).
import { invokeCommand } from "../base/adapter";
import { loadTrelloBoard } from "./board_actions";
import { handleTrelloError } from "./connection_actions";
import { emptySheet, type CardWriteError } from "./trello_state";
import type { CardDetail, CreatedCard } from "./trello_types";
import { cardWriteError, parseTrelloError, trelloErrorCode } from "./trello_errors";
import { setAutomation, setTrello, trelloState } from "./trello_store";

export interface CardFormValues {
  name: string;
  desc: string;
  labelIds: string[];
  memberIds: string[];
  listId: string;
}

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

function noteWriteError(error: unknown): CardWriteError {
  if (trelloErrorCode(error) === "write_permission_required") setAutomation({ writePermissionRequired: true });
  return cardWriteError(error);
}

export type WriteResult<T> = { ok: true; value: T } | { ok: false; error: CardWriteError };

export async function createCardManually(boardId: string, values: CardFormValues): Promise<WriteResult<CreatedCard>> {
  const input = {
    boardId,
    listId: values.listId,
    name: values.name,
    desc: values.desc,
    labelIds: values.labelIds,
    checklist: [],
    memberIds: values.memberIds,
  };
  try {
    const created = await invokeCommand<CreatedCard>("trello_create_card", { input });
    await loadTrelloBoard(boardId);
    return { ok: true, value: created };
  } catch (error) {
    return { ok: false, error: noteWriteError(error) };
  }
}

export async function saveCardEdits(boardId: string, cardId: string, values: CardFormValues): Promise<WriteResult<null>> {
  const input = { cardId, name: values.name, desc: values.desc, labelIds: values.labelIds, memberIds: values.memberIds };
  try {
    await invokeCommand("trello_update_card", { input });
  } catch (error) {
    return { ok: false, error: noteWriteError(error) };
  }
  await loadTrelloBoard(boardId);
  if (trelloState().sheet.cardId === cardId) await loadCardDetail(cardId);
  return { ok: true, value: null };
}
