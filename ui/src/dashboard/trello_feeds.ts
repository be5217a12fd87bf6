// The dashboard's reads of Trello: the connection flag, each project's board, the board names and
// each board's feed (its lists' preferences and its card moves, cached by board and start time).
import { errorText, invokeCommand } from "../base/adapter";
import { readPreference } from "../base/preferences";
import { trelloState } from "../trello";
import { readListId, readNonEmpty } from "./prefs";
import type { BoardFeed, BoardMoves } from "./types";

const movesCache = new Map<string, BoardMoves | null>();

/** Forgets every cached move list (a new interface starts empty). */
export function clearMovesCache(): void {
  movesCache.clear();
}

export async function readPreferenceOrNull(key: string): Promise<unknown> {
  try {
    return await readPreference(key);
  } catch {
    return null;
  }
}

export async function trelloConnected(): Promise<boolean> {
  try {
    const status = await invokeCommand<{ connected?: unknown } | null>("trello_status");
    return status?.connected === true;
  } catch {
    return false;
  }
}

/** The distinct boards of the projects, in order of first appearance. */
export async function projectBoards(projects: readonly string[]): Promise<string[]> {
  const found = await Promise.all(projects.map(async (project) => readNonEmpty(await readPreferenceOrNull(`trello.board:${project}`), "boardId")));
  return [...new Set(found.filter((id): id is string => id !== null))];
}

/**
 * Names of the member's boards: those the Trello views already read, and, when one of `ids` is
 * not among them, those of `trello_boards` (a failure leaves the names known so far).
 */
export async function boardNames(ids: readonly string[]): Promise<Map<string, string>> {
  const names = new Map(trelloState().boards.map((board) => [board.id, board.name]));
  if (ids.every((id) => names.has(id))) return names;
  try {
    const answer = await invokeCommand<unknown>("trello_boards");
    const boards = Array.isArray(answer) ? answer : Array.isArray((answer as { boards?: unknown })?.boards) ? (answer as { boards: unknown[] }).boards : [];
    for (const board of boards as Array<{ id?: unknown; name?: unknown }>) {
      if (typeof board?.id === "string" && typeof board.name === "string") names.set(board.id, board.name);
    }
  } catch {
    // The ids stand in for the names that could not be read.
  }
  return names;
}

const DISCONNECTED = new Set(["invalid_token", "not_connected", "no_api_key"]);

export interface FeedRead {
  feed: BoardFeed;
  /** The moves came from the service in this read (not from the cache). */
  read: boolean;
  disconnected: boolean;
}

export async function readFeed(boardId: string, since: number, refresh: boolean): Promise<FeedRead> {
  const [done, inProgress, flow] = await Promise.all([
    readPreferenceOrNull(`trello.doneList:${boardId}`),
    readPreferenceOrNull(`trello.inProgressList:${boardId}`),
    readPreferenceOrNull(`trello.flow:${boardId}`),
  ]);
  const key = `${boardId}|${since}`;
  let read = false;
  let disconnected = false;
  if (refresh || !movesCache.has(key)) {
    try {
      movesCache.set(key, await invokeCommand<BoardMoves>("trello_board_moves", { boardId, since }));
      read = true;
    } catch (error) {
      movesCache.set(key, null);
      const text = errorText(error);
      disconnected = DISCONNECTED.has(text.split(":")[0].trim());
    }
  }
  const rules = flow && typeof flow === "object" && Array.isArray((flow as { rules?: unknown }).rules) ? (flow as BoardFeed["flow"]) : null;
  return {
    feed: {
      boardId,
      moves: movesCache.get(key) ?? null,
      doneListId: readNonEmpty(done, "listId"),
      inProgressListId: readListId(inProgress),
      flow: rules,
    },
    read,
    disconnected,
  };
}
