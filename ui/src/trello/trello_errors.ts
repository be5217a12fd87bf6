// Reading the backend's Trello error texts ("code: detail") and the interface's words for them.
import { errorText } from "../base/adapter";
import { keyringRefusal } from "../base/keyring_refusal";
import { translate } from "../base/translate";
import type { CardWriteError, TrelloErrorKind, TrelloUiError } from "./trello_state";

const NAMED_KINDS: readonly TrelloErrorKind[] = ["invalid_token", "rate_limited", "offline", "not_connected", "no_api_key", "invalid_api_key"];

/** The text before the first colon, trimmed; the whole text when it has no colon. */
export function trelloErrorCode(error: unknown): string {
  const text = errorText(error);
  const colon = text.indexOf(":");
  return (colon < 0 ? text : text.slice(0, colon)).trim();
}

export function parseTrelloError(error: unknown): TrelloUiError {
  const message = errorText(error);
  const code = trelloErrorCode(message);
  const http = /^http_(\d{3})$/.exec(code);
  if (http) return { kind: "http", status: Number(http[1]), message };
  if ((NAMED_KINDS as readonly string[]).includes(code)) return { kind: code as TrelloErrorKind, message };
  return { kind: "other", message };
}

/** A failure to talk to Trello, in general words; the keyring's refusal to keep a key, in its own. */
export function otherErrorText(error: TrelloUiError): string {
  return keyringRefusal(error.message) ?? translate("trello.error.generic", { message: error.message });
}

/** The board view's text for an error (also the card sheet's). */
export function boardErrorText(error: TrelloUiError): string {
  switch (error.kind) {
    case "rate_limited":
      return translate("trello.error.rateLimited");
    case "offline":
      return translate("trello.error.offline");
    case "http":
      return translate("trello.error.http", { status: error.status });
    case "invalid_token":
      return translate("trello.error.invalidToken");
    case "not_connected":
      return translate("trello.state.notConnected");
    case "no_api_key":
      return translate("trello.error.noApiKey");
    default:
      return otherErrorText(error);
  }
}

export function moveErrorText(error: unknown): string {
  const parsed = parseTrelloError(error);
  if (trelloErrorCode(error) === "write_permission_required") return translate("trello.move.error.writePermission");
  if (parsed.kind === "rate_limited") return translate("trello.move.error.rateLimited");
  if (parsed.kind === "offline") return translate("trello.move.error.offline");
  return translate("trello.move.error.generic");
}

export function syncErrorText(error: TrelloUiError): string {
  if (error.kind === "rate_limited") return translate("trello.sync.error.rateLimited");
  if (error.kind === "offline") return translate("trello.sync.error.offline");
  if (error.kind === "http") return translate("trello.sync.error.http", { status: error.status });
  return translate("trello.sync.error.other");
}

const WRITE_CAUSES = ["offline", "rate_limited", "write_permission_required"] as const;

export function cardWriteError(error: unknown): CardWriteError {
  const code = trelloErrorCode(error);
  const cause = (WRITE_CAUSES as readonly string[]).includes(code) ? (code as CardWriteError["cause"]) : "other";
  return { cause, message: errorText(error) };
}

const CAUSE_KEY = { offline: "offline", rate_limited: "rateLimited", write_permission_required: "writePermission", other: "other" } as const;

export function createErrorText(error: CardWriteError): string {
  return translate(`trello.newCard.create.error.${CAUSE_KEY[error.cause]}`, { message: error.message });
}

export function editErrorText(error: CardWriteError): string {
  return translate(`trello.card.edit.error.${CAUSE_KEY[error.cause]}`, { message: error.message });
}

export function labelErrorText(error: unknown): string {
  const code = trelloErrorCode(error);
  if (code === "offline") return translate("trello.newCard.labels.error.offline");
  if (code === "rate_limited") return translate("trello.newCard.labels.error.rateLimited");
  if (code === "invalid_token") return translate("trello.newCard.labels.error.invalidToken");
  const http = /^http_(\d{3})$/.exec(code);
  return translate("trello.newCard.labels.error.http", { status: http ? http[1] : code });
}

export function commentsErrorText(code: string): string {
  if (/^http_\d+$/.test(code)) return translate("trello.sheet.comments.error.http", { status: code.slice(5) });
  if (code === "rate_limited") return translate("trello.sheet.comments.error.rateLimited");
  if (code === "offline") return translate("trello.sheet.comments.error.offline");
  return translate("trello.sheet.comments.error.badResponse");
}

/** The automation warning's words for an error code. */
export function warningText(code: string): string {
  if (code === "offline") return translate("trello.automation.warning.offline");
  if (code === "rate_limited") return translate("trello.automation.warning.rateLimited");
  if (code === "invalid_token") return translate("trello.automation.warning.invalidToken");
  const http = /^http_(\d+)$/.exec(code);
  return translate("trello.automation.warning.http", { status: http ? http[1] : code });
}
