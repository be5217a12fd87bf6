// The connection half of the Trello state: status, API key, authorisation, token and the states a
// lost connection leads to. Key and token pass straight to the backend; nothing here keeps them.
import { copyText, invokeCommand } from "../base/adapter";
import { emptyFilters, emptySheet, type TrelloSlice, type TrelloUiError } from "./trello_state";
import type { TrelloStatus } from "./trello_types";
import { parseTrelloError } from "./trello_errors";
import { currentProjectPath, setAutomation, setTrello, trelloState } from "./trello_store";

/** The slice's fields after the connection was lost or ended. */
export function disconnectedTrelloState(revoked: boolean, current: TrelloSlice = trelloState()): Partial<TrelloSlice> {
  return {
    connected: false,
    revoked,
    boards: [],
    selectedBoardId: null,
    board: null,
    loadingBoards: false,
    loadingBoard: false,
    planning: [],
    error: null,
    filters: emptyFilters(),
    sheet: emptySheet(current.sheet.generation + 1),
    lastSyncedAt: null,
    syncError: null,
    openError: null,
    doneList: null,
    moving: [],
    moveError: null,
  };
}

export function handleTrelloError(error: unknown): TrelloUiError {
  const parsed = parseTrelloError(error);
  if (parsed.kind === "invalid_token") setTrello((current) => disconnectedTrelloState(true, current));
  else if (parsed.kind === "not_connected") setTrello((current) => disconnectedTrelloState(false, current));
  else if (parsed.kind === "no_api_key") {
    setTrello((current) => ({ ...disconnectedTrelloState(false, current), hasApiKey: false, apiKeyMasked: null, error: parsed }));
  } else setTrello({ error: parsed });
  return parsed;
}

function statusFields(status: TrelloStatus | null): Pick<TrelloSlice, "hasApiKey" | "apiKeyMasked"> {
  return {
    hasApiKey: status?.hasApiKey !== false,
    apiKeyMasked: typeof status?.apiKeyMasked === "string" ? status.apiKeyMasked : null,
  };
}

export async function refreshTrelloStatus(): Promise<void> {
  try {
    const status = await invokeCommand<TrelloStatus | null>("trello_status");
    setTrello({ ...statusFields(status), connected: status?.connected === true, error: null });
  } catch (error) {
    setTrello({ error: parseTrelloError(error) });
  }
}

export async function authorizeTrello(): Promise<void> {
  try {
    await invokeCommand("trello_authorize");
    setTrello({ tokenInput: true, error: null });
  } catch (error) {
    setTrello({ error: parseTrelloError(error) });
  }
}

/** Set by the board actions so that a new connection loads the project's boards. */
let afterConnect: (project: string) => Promise<void> = async () => undefined;

export function onTrelloConnected(load: (project: string) => Promise<void>): void {
  afterConnect = load;
}

export async function connectTrello(token: string): Promise<void> {
  const trimmed = token.trim();
  if (trimmed === "" || trelloState().connecting) return;
  setTrello({ connecting: true, error: null });
  try {
    await invokeCommand("trello_connect", { token: trimmed });
  } catch (error) {
    setTrello({ connecting: false });
    handleTrelloError(error);
    return;
  }
  setTrello({ connecting: false, connected: true, revoked: false, tokenInput: false, error: null });
  setAutomation({ writePermissionRequired: false });
  const project = currentProjectPath();
  if (project) await afterConnect(project);
}

export async function disconnectTrello(): Promise<void> {
  try {
    const status = await invokeCommand<TrelloStatus | null>("trello_disconnect");
    setTrello((current) => ({ ...disconnectedTrelloState(false, current), ...statusFields(status), tokenInput: false }));
  } catch (error) {
    setTrello({ error: parseTrelloError(error) });
  }
}

export async function saveTrelloApiKey(key: string): Promise<boolean> {
  const apiKey = key.trim();
  if (apiKey === "") return false;
  try {
    const status = await invokeCommand<TrelloStatus | null>("trello_set_api_key", { apiKey });
    setTrello((current) => ({
      ...disconnectedTrelloState(false, current),
      apiKeyMasked: typeof status?.apiKeyMasked === "string" ? status.apiKeyMasked : null,
      hasApiKey: true,
    }));
    return true;
  } catch (error) {
    setTrello({ error: parseTrelloError(error) });
    return false;
  }
}

export async function copyTrelloApiKey(): Promise<boolean> {
  try {
    const key = await invokeCommand<unknown>("trello_reveal_api_key");
    return typeof key === "string" && key !== "" ? await copyText(key) : false;
  } catch {
    return false;
  }
}
