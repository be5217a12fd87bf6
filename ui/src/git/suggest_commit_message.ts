// A commit message suggested by the assistant from the diff of the staged changes (git panel) or
// of every unsaved change (review screen). The question runs as an ordinary chat in its own tab,
// so the user sees what was asked and answered.
import { nextSessionEngine } from "../conversations/session_selectors";
import { endSession, engineRecordPath } from "../conversations/session_actions";
import { applySessionUpdate } from "../conversations/session_routing";
import { newAppSessionId } from "../conversations/session_ids";
import { claimTab, isFresh, TAB_LIMIT } from "../conversations/tabs";
import { engineRecord, sessionEngineBlocker } from "../engines/engine_readiness";
import { errorText, invokeCommand, listenOwnWindow } from "../base/adapter";
import { coreRequest } from "../base/core/core_client";
import { isCoreEvent, type CoreEvent } from "../base/core/core_event";
import { uiStore } from "../base/store";
import type { StoreState } from "../base/store_state";
import { translate } from "../base/translate";
import type { FileDiff, GitStatus, WorkingMode } from "./git_types";

export type SuggestionScope = "staged" | "unsaved";
export type Suggestion = { message: string } | { reason: string };

export const SUGGESTION_DIFF_LIMIT = 20_480;

let running = false;

function scopeFiles(status: GitStatus | null, scope: SuggestionScope): { path: string; mode: WorkingMode }[] {
  if (!status) return [];
  const staged = status.staged.map((entry) => ({ path: entry.path, mode: "staged" as const }));
  if (scope === "staged") return staged;
  return [...staged, ...status.unstaged.map((entry) => ({ path: entry.path, mode: "unstaged" as const })), ...status.untracked.map((path) => ({ path, mode: "untracked" as const }))];
}

/** Why a suggestion cannot be asked now, the first that applies; null when it can. */
export function suggestionReason(state: StoreState, scope: SuggestionScope): string | null {
  return running ? translate("git.suggest.running") : stateReason(state, scope);
}

function stateReason(state: StoreState, scope: SuggestionScope): string | null {
  if (scopeFiles(state.git.status, scope).length === 0) return translate(scope === "staged" ? "git.commit.reason.nothingStaged" : "git.suggest.nothingUnsaved");
  if (state.git.operation !== null) return translate("git.commit.reason.running");
  const engine = nextSessionEngine(state);
  const blocker = sessionEngineBlocker(engineRecord(state, engine));
  if (blocker) return translate("planejamento.reason.engine", { name: engine, reason: blocker });
  if (!isFresh(state.session) && state.tabs.items.length >= TAB_LIMIT) return translate("conversation.tabLimit");
  return null;
}

/** The text cut at the limit in UTF-8 bytes, never inside a character. */
export function cutDiff(text: string, limit = SUGGESTION_DIFF_LIMIT): { text: string; truncated: boolean } {
  const bytes = new TextEncoder().encode(text);
  if (bytes.length <= limit) return { text, truncated: false };
  let end = limit;
  while (end > 0 && (bytes[end] & 0xc0) === 0x80) end -= 1;
  return { text: new TextDecoder().decode(bytes.subarray(0, end)), truncated: true };
}

export function suggestionPrompt(scope: SuggestionScope, diff: string, truncated: boolean): string {
  const parts = [translate(scope === "staged" ? "git.suggest.prompt.staged" : "git.suggest.prompt.unsaved")];
  if (truncated) parts.push(translate(scope === "staged" ? "git.suggest.truncated.staged" : "git.suggest.truncated.unsaved", { bytes: SUGGESTION_DIFF_LIMIT }));
  parts.push("```diff\n" + diff + "\n```");
  return parts.join("\n\n");
}

/** The answer's text, taken from inside the fence when it is one fenced block. */
export function messageOfAnswer(texts: string[]): string {
  const joined = texts.join("\n").trim();
  const fenced = /^```[^\n]*\n([\s\S]*?)\n?```$/.exec(joined);
  return (fenced ? fenced[1] : joined).trim();
}

async function joinedDiff(root: string, scope: SuggestionScope): Promise<string> {
  const files = scopeFiles(uiStore.getState().git.status, scope);
  const diffs = await Promise.all(files.map((file) => invokeCommand<FileDiff | null>("git_diff", { root, path: file.path, mode: file.mode })));
  return diffs
    .map((diff) => diff?.patch ?? "")
    .filter((patch) => patch !== "")
    .map((patch) => (patch.endsWith("\n") ? patch : `${patch}\n`))
    .join("");
}

/** Waits for the session's outcome; the listener is in place when the answered promise's `ready` resolves. */
function awaitOutcome(sessionId: string): { ready: Promise<void>; outcome: Promise<Suggestion>; stop: () => void } {
  const texts: string[] = [];
  let settle: (value: Suggestion) => void = () => undefined;
  const outcome = new Promise<Suggestion>((resolve) => (settle = resolve));
  const failed = () => ({ reason: translate("git.suggest.noMessage") });
  const onEvent = (payload: unknown) => {
    if (!isCoreEvent(payload)) return;
    const event: CoreEvent = payload;
    const own = event.sessionId === sessionId;
    if (event.sessionId === undefined || own) {
      if (event.type === "session.blocked") return settle({ reason: String(event.reason ?? "") });
      if (event.type === "error" && event.context === "session") return settle({ reason: String(event.message ?? "") });
    }
    if (!own) return;
    if (event.type === "message.text" && typeof event.text === "string") texts.push(event.text);
    else if (event.type === "session.turn") {
      const message = messageOfAnswer(texts);
      settle(event.is_error === true || message === "" ? failed() : { message });
    } else if (event.type === "session.result") settle(failed());
  };
  let remove: (() => void) | null = null;
  let stopped = false;
  const ready = listenOwnWindow("core://event", onEvent).then((unlisten) => {
    if (stopped) unlisten();
    else remove = unlisten;
  });
  return {
    ready,
    outcome,
    stop: () => {
      stopped = true;
      remove?.();
    },
  };
}

/** Asks the assistant for a commit message of the scope's changes; answers the message or why there is none. */
export async function suggestCommitMessage(root: string, scope: SuggestionScope): Promise<Suggestion> {
  const early = suggestionReason(uiStore.getState(), scope);
  if (early !== null) return { reason: early };
  running = true;
  try {
    let diff: string;
    try {
      diff = await joinedDiff(root, scope);
    } catch (error) {
      return { reason: errorText(error) };
    }
    const cut = cutDiff(diff);
    const prompt = suggestionPrompt(scope, cut.text, cut.truncated);
    const again = stateReason(uiStore.getState(), scope);
    if (again !== null) return { reason: again };
    const sessionId = newAppSessionId();
    const waiting = awaitOutcome(sessionId);
    try {
      await waiting.ready;
      if (claimTab({ sessionId, project: root, command: "chat", worktree: null, conversationId: sessionId }) === null) {
        return { reason: translate("conversation.tabLimit") };
      }
      uiStore.setSlice("session", { pendingFirstMessage: prompt });
      const state = uiStore.getState();
      const engine = nextSessionEngine(state);
      try {
        await coreRequest({
          type: "session.start",
          sessionId,
          project: root,
          command: "chat",
          args: prompt,
          engine,
          enginePath: engineRecordPath(engine),
          pathEnv: state.engines.path ?? "",
        });
      } catch (error) {
        const text = errorText(error);
        if (uiStore.getState().session.appSessionId === sessionId) applySessionUpdate(sessionId, { starting: false, pendingFirstMessage: null });
        uiStore.setSlice("session", { lastError: text });
        return { reason: text };
      }
      const result = await waiting.outcome;
      const session = uiStore.getState().session;
      if (session.appSessionId === sessionId && session.active) await endSession({ sessionId, project: root }).catch(() => undefined);
      return result;
    } finally {
      waiting.stop();
    }
  } finally {
    running = false;
  }
}
