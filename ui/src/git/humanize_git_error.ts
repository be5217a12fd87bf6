// Git's failure texts in plain words: the first matching rule gives a kind and a short message;
// the raw text stays available behind "Ver detalhes".
import { translate } from "../base/translate";

export type GitErrorKind = "stashConflict" | "timeout" | "auth" | "overwrite" | "remoteAhead" | "notMerged" | "generic";

export const STASH_CONFLICT_CODE = "stash-conflict:";

const REMOTE_REJECTED = /\brejected\b|fetch first|non-fast-forward/i;

const RULES: ReadonlyArray<[GitErrorKind, (text: string) => boolean]> = [
  ["stashConflict", (text) => text.trimStart().startsWith(STASH_CONFLICT_CODE)],
  ["timeout", (text) => /excedeu o tempo limite|tempo esgotado|timed out/i.test(text)],
  [
    "auth",
    (text) => /authentication failed|permission denied \(publickey\)|could not read username|terminal prompts disabled/i.test(text),
  ],
  ["overwrite", (text) => wouldOverwrite(text)],
  ["remoteAhead", (text) => remoteRejected(text)],
  ["notMerged", (text) => /not fully merged/i.test(text)],
];

export function humanizeGitError(raw: string): { kind: GitErrorKind; message: string } {
  const kind = RULES.find(([, matches]) => matches(raw))?.[0] ?? "generic";
  return { kind, message: translate(`git.error.${kind}`) };
}

/** Git refused because local changes would be overwritten. */
export function wouldOverwrite(raw: string): boolean {
  return /would be overwritten/i.test(raw);
}

/** The remote refused a push because it holds newer commits. */
export function remoteRejected(raw: string): boolean {
  return REMOTE_REJECTED.test(raw);
}

/** The first line of a text that is not blank (the text itself when all are). */
export function firstLine(raw: string): string {
  return raw.split("\n").find((line) => line.trim() !== "")?.trim() ?? raw;
}
