// The board view's preferences: the board last chosen in a project and a board's done list.
import { readPreference, writePreference } from "../base/preferences";

function objectOf(value: unknown): Record<string, unknown> | null {
  let parsed = value;
  if (typeof parsed === "string") {
    try {
      parsed = JSON.parse(parsed);
    } catch {
      return null;
    }
  }
  return parsed && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : null;
}

/** A non-empty text field of a stored value (a text value is read as JSON first), else null. */
export function storedId(value: unknown, field: string): string | null {
  const found = objectOf(value)?.[field];
  return typeof found === "string" && found !== "" ? found : null;
}

export async function readSavedBoardId(project: string): Promise<string | null> {
  try {
    return storedId(await readPreference(`trello.board:${project}`), "boardId");
  } catch {
    return null;
  }
}

export function writeSavedBoardId(project: string, boardId: string): Promise<void> {
  return writePreference(`trello.board:${project}`, { boardId });
}

export async function readDoneListId(boardId: string): Promise<string | null> {
  try {
    return storedId(await readPreference(`trello.doneList:${boardId}`), "listId");
  } catch {
    return null;
  }
}
