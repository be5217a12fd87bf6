// A commit message suggested by the assistant from the diff of the staged changes (git panel) or
// of every unsaved change (review screen). The question runs as an ordinary chat in its own tab,
// so the user sees what was asked and answered.
import { errorText, invokeCommand } from "../base/adapter";
import { uiStore } from "../base/store";
import type { StoreState } from "../base/store_state";
import { translate } from "../base/translate";
import { assistantQuestions } from "./assistant_question";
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
  return assistantQuestions().blocker(state);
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
    const reply = await assistantQuestions().ask(root, prompt);
    if ("reason" in reply) return reply;
    const message = "texts" in reply ? messageOfAnswer(reply.texts) : "";
    return message === "" ? { reason: translate("git.suggest.noMessage") } : { message };
  } finally {
    running = false;
  }
}
