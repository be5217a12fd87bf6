// Reading commit subjects: conventional-commit types, the phase tag "(phase-N) " and the commits
// a build made phase by phase.
import type { LogEntry } from "./git_types";

export const CONVENTIONAL_TYPES = ["feat", "fix", "chore", "docs", "ci", "refactor", "test"] as const;
export type ConventionalType = (typeof CONVENTIONAL_TYPES)[number];

export interface ConventionalCommit {
  type: ConventionalType;
  scope: string | null;
  breaking: boolean;
  subject: string;
}

const CONVENTIONAL = /^([A-Za-z]+)(?:\(([^()]*)\))?(!)?: ([\s\S]*)$/;
const PHASE_TAG = /^\(phase-(\d+)\)\s/;

export function parseConventionalCommit(message: string): ConventionalCommit | null {
  const match = CONVENTIONAL.exec(message);
  if (!match) return null;
  const type = match[1].toLowerCase();
  if (!(CONVENTIONAL_TYPES as readonly string[]).includes(type)) return null;
  return { type: type as ConventionalType, scope: match[2] ?? null, breaking: match[3] === "!", subject: match[4] };
}

function taggedText(message: string): string | null {
  const conventional = parseConventionalCommit(message);
  if (conventional) return conventional.subject;
  const word = /^[A-Za-z]+: ([\s\S]*)$/.exec(message);
  return word ? word[1] : null;
}

/** "phase-N" when the subject starts with the phase tag, else null. */
export function commitPhaseTag(message: string): string | null {
  const text = taggedText(message);
  const match = text === null ? null : PHASE_TAG.exec(text);
  return match ? `phase-${match[1]}` : null;
}

/** The subject without its leading phase tag. */
export function stripPhaseTag(subject: string): string {
  return subject.replace(PHASE_TAG, "");
}

export function phaseNumber(entry: LogEntry): number | null {
  const tag = commitPhaseTag(entry.message.split("\n")[0]);
  return tag === null ? null : Number(tag.slice("phase-".length));
}

/** The log entries with a phase number dated at or after the start (floored to whole seconds). */
export function phaseCommitsSince(log: LogEntry[], start: number | null | undefined): LogEntry[] {
  if (start === null || start === undefined || !Number.isFinite(start)) return [];
  const floor = Math.floor(start / 1000) * 1000;
  return log.filter((entry) => phaseNumber(entry) !== null && Date.parse(entry.date) >= floor);
}
