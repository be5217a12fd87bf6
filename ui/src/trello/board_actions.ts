// The board view's actions: reading boards, choosing one, moving and finishing cards, planning a
// card and opening Trello pages.
import { invokeCommand } from "../base/adapter";
import { focusCommandScreen, switchMode } from "../base/navigation";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { workOnCard } from "./automation_actions";
import { cardMovePosition, cardsOfList, pruneFilters } from "./board_model";
import { readDoneListId, readSavedBoardId, writeSavedBoardId } from "./board_prefs";
import { loadCardDetail } from "./card_sheet";
import { disconnectedTrelloState, handleTrelloError, onTrelloConnected } from "./connection_actions";
import { emptyFilters, emptySheet } from "./trello_state";
import type { BoardSummary, BoardView, TrelloCard, TrelloStatus } from "./trello_types";
import { moveErrorText, parseTrelloError, trelloErrorCode } from "./trello_errors";
import { setAutomation, setTrello, trelloState } from "./trello_store";

export async function loadTrelloView(project: string): Promise<void> {
  let status: TrelloStatus | null;
  try {
    status = await invokeCommand<TrelloStatus | null>("trello_status");
  } catch (error) {
    setTrello({ error: parseTrelloError(error) });
    return;
  }
  setTrello({
    hasApiKey: status?.hasApiKey !== false,
    apiKeyMasked: typeof status?.apiKeyMasked === "string" ? status.apiKeyMasked : null,
  });
  if (status?.connected !== true) {
    setTrello((current) => disconnectedTrelloState(current.revoked, current));
    return;
  }
  setTrello({ connected: true, error: null });
  await loadBoardsForProject(project);
}

// How many times the user has chosen a board: a project's saved board read before a choice
// answers after it and must not undo it.
let boardChoices = 0;
// The latest board read started: only its answer is shown, so an older read that answers late
// never puts back a board that a newer read replaced.
let latestBoardRead = 0;

export async function loadBoardsForProject(project: string): Promise<void> {
  const choices = boardChoices;
  if (!(await loadTrelloBoards()) || trelloState().connected !== true) return;
  const saved = await readSavedBoardId(project);
  if (boardChoices !== choices) return;
  if (saved && trelloState().boards.some((board) => board.id === saved)) {
    setTrello({ selectedBoardId: saved, board: null });
    void loadDoneList(saved);
    await loadTrelloBoard(saved);
  } else setTrello({ selectedBoardId: null, board: null });
}
onTrelloConnected(loadBoardsForProject);

export async function loadTrelloBoards(): Promise<boolean> {
  setTrello({ loadingBoards: true, error: null });
  try {
    const boards = await invokeCommand<BoardSummary[] | null>("trello_boards");
    setTrello({ boards: boards ?? [], syncError: null, loadingBoards: false });
    return true;
  } catch (error) {
    setTrello({ syncError: parseTrelloError(error), loadingBoards: false });
    handleTrelloError(error);
    return false;
  }
}

export async function loadTrelloBoard(boardId: string): Promise<void> {
  const read = ++latestBoardRead;
  setTrello({ loadingBoard: true, error: null });
  try {
    const answer = await invokeCommand<BoardView | null>("trello_board", { boardId });
    if (read !== latestBoardRead) return;
    const board: BoardView = answer ?? { lists: [], cards: [], members: [] };
    setTrello((current) => {
      if (current.selectedBoardId !== boardId) return { loadingBoard: false };
      const sheetGone = current.sheet.cardId !== null && !board.cards.some((card) => card.id === current.sheet.cardId);
      return {
        board,
        lastSyncedAt: Date.now(),
        syncError: null,
        filters: pruneFilters(current.filters, board),
        loadingBoard: false,
        ...(sheetGone ? { sheet: emptySheet(current.sheet.generation + 1) } : {}),
      };
    });
  } catch (error) {
    if (read !== latestBoardRead) return;
    setTrello({ syncError: parseTrelloError(error), loadingBoard: false });
    handleTrelloError(error);
  }
}

export async function selectBoard(project: string, boardId: string): Promise<void> {
  if (trelloState().connected !== true) return;
  boardChoices += 1;
  setTrello((current) => ({
    selectedBoardId: boardId,
    board: null,
    filters: emptyFilters(),
    sheet: emptySheet(current.sheet.generation + 1),
    lastSyncedAt: null,
    syncError: null,
    doneList: null,
    moveError: null,
  }));
  setAutomation({ savedBoardId: boardId });
  void writeSavedBoardId(project, boardId);
  void loadDoneList(boardId);
  await loadTrelloBoard(boardId);
}

export async function refreshTrelloBoard(): Promise<void> {
  if (trelloState().connected !== true) return;
  await loadTrelloBoards();
  const { connected, selectedBoardId, boards } = trelloState();
  if (connected !== true || selectedBoardId === null) return;
  if (!boards.some((board) => board.id === selectedBoardId)) {
    setTrello({ selectedBoardId: null, board: null });
    return;
  }
  await loadTrelloBoard(selectedBoardId);
  const { sheet, board } = trelloState();
  if (sheet.cardId !== null && board?.cards.some((card) => card.id === sheet.cardId)) await loadCardDetail(sheet.cardId);
}

export async function openInTrello(url: string): Promise<void> {
  try {
    await invokeCommand("trello_open_url", { url });
    setTrello({ openError: null });
  } catch (error) {
    const key = trelloErrorCode(error) === "invalid_url" ? "trello.open.invalidUrl" : "trello.open.failed";
    setTrello({ openError: translate(key) });
  }
}

export async function planCard(
  project: string,
  card: Pick<TrelloCard, "id" | "name" | "url">,
  boardName: string,
  listName: string,
  boardId: string | null,
): Promise<boolean> {
  const state = trelloState();
  if (state.connected !== true || state.planning.includes(card.id)) return false;
  setTrello((current) => ({ planning: [...current.planning, card.id], error: null }));
  let planned = false;
  try {
    const board = boardId ?? state.selectedBoardId;
    if (board !== null) await workOnCard(project, card, board);
    const answer = await invokeCommand<{ description?: unknown }>("trello_card_plan", { cardId: card.id, boardName, listName });
    const description = typeof answer?.description === "string" ? answer.description : "";
    switchMode("conversar");
    uiStore.setSlice("ui", { planningDraft: description });
    focusCommandScreen("planning");
    planned = true;
  } catch (error) {
    handleTrelloError(error);
  } finally {
    setTrello((current) => ({ planning: current.planning.filter((id) => id !== card.id) }));
  }
  return planned;
}

export async function workOnBoardCard(project: string, card: Pick<TrelloCard, "id" | "name" | "url">): Promise<boolean> {
  const boardId = trelloState().selectedBoardId;
  if (boardId === null) return false;
  return (await workOnCard(project, card, boardId)) !== null;
}

function withCard(board: BoardView, cardId: string, change: Partial<TrelloCard>): BoardView {
  return { ...board, cards: board.cards.map((card) => (card.id === cardId ? { ...card, ...change } : card)) };
}

/** Moves a card at once on screen and on Trello; a refused move is put back unless a newer read moved it. */
export async function moveCard(cardId: string, listId: string, beforeId: string | null): Promise<boolean> {
  const { board, moving } = trelloState();
  if (!board || moving.includes(cardId)) return false;
  const card = board.cards.find((candidate) => candidate.id === cardId);
  if (!card || !board.lists.some((list) => list.id === listId)) return false;
  if (card.idList === listId) {
    const ordered = cardsOfList(board, listId);
    const next = ordered[ordered.findIndex((candidate) => candidate.id === cardId) + 1];
    if (beforeId === cardId || (beforeId !== null && beforeId === next?.id)) return true;
  }
  const pos = cardMovePosition(board, cardId, listId, beforeId);
  const from = { idList: card.idList, pos: card.pos };
  setTrello((current) => ({
    board: current.board ? withCard(current.board, cardId, { idList: listId, pos }) : current.board,
    moving: [...current.moving, cardId],
    moveError: null,
  }));
  try {
    await invokeCommand("trello_move_card", { cardId, listId, pos });
  } catch (error) {
    setTrello((current) => {
      const now = current.board?.cards.find((candidate) => candidate.id === cardId);
      const stillMoved = now && now.idList === listId && now.pos === pos;
      return {
        board: stillMoved && current.board ? withCard(current.board, cardId, from) : current.board,
        moving: current.moving.filter((id) => id !== cardId),
        moveError: moveErrorText(error),
      };
    });
    const code = trelloErrorCode(error);
    if (code === "write_permission_required") setAutomation({ writePermissionRequired: true });
    if (code === "invalid_token" || code === "not_connected" || code === "no_api_key") handleTrelloError(error);
    return false;
  }
  setTrello((current) => ({ moving: current.moving.filter((id) => id !== cardId) }));
  return true;
}

/** The done list of the selected board when that list is on the board. */
export function currentDoneListId(): string | null {
  const { doneList, selectedBoardId, board } = trelloState();
  if (!doneList || doneList.boardId !== selectedBoardId || doneList.listId === null || !board) return null;
  return board.lists.some((list) => list.id === doneList.listId) ? doneList.listId : null;
}

export async function finishCard(cardId: string): Promise<boolean> {
  const doneListId = currentDoneListId();
  const board = trelloState().board;
  if (doneListId === null || !board) return false;
  const first = cardsOfList(board, doneListId).find((card) => card.id !== cardId);
  return moveCard(cardId, doneListId, first ? first.id : null);
}

export async function loadDoneList(boardId: string): Promise<void> {
  const listId = await readDoneListId(boardId);
  if (trelloState().selectedBoardId === boardId) setTrello({ doneList: { boardId, listId } });
}

export async function saveDoneList(boardId: string, listId: string | null): Promise<boolean> {
  try {
    await invokeCommand("prefs_set", { key: `trello.doneList:${boardId}`, value: { listId } });
  } catch {
    setTrello({ moveError: translate("trello.done.saveFailed") });
    return false;
  }
  setTrello((current) => ({ ...(current.selectedBoardId === boardId ? { doneList: { boardId, listId } } : {}), moveError: null }));
  return true;
}

export function setTrelloQuery(query: string): void {
  setTrello((current) => ({ filters: { ...current.filters, query } }));
}

function toggled(list: string[], value: string): string[] {
  return list.includes(value) ? list.filter((item) => item !== value) : [...list, value];
}

export function toggleLabelFilter(key: string): void {
  setTrello((current) => ({ filters: { ...current.filters, labelKeys: toggled(current.filters.labelKeys, key) } }));
}

export function toggleMemberFilter(id: string): void {
  setTrello((current) => ({ filters: { ...current.filters, memberIds: toggled(current.filters.memberIds, id) } }));
}

export function clearLabelFilter(): void {
  setTrello((current) => ({ filters: { ...current.filters, labelKeys: [] } }));
}

export function clearMemberFilter(): void {
  setTrello((current) => ({ filters: { ...current.filters, memberIds: [] } }));
}

