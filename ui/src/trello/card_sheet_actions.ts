// Writing cards from their sheet: manual creation and edits.
import { invokeCommand } from "../base/adapter";
import { loadTrelloBoard } from "./board_actions";
import { loadCardDetail } from "./card_sheet";
import type { CardWriteError } from "./trello_state";
import type { CreatedCard } from "./trello_types";
import { cardWriteError, trelloErrorCode } from "./trello_errors";
import { setAutomation, trelloState } from "./trello_store";

export interface CardFormValues {
  name: string;
  desc: string;
  labelIds: string[];
  memberIds: string[];
  listId: string;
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
