// What the commit history shows of a log entry: its type, time, ref chips, phase chip and
// whether it matches the search.
import { translate } from "../base/translate";
import { commitPhaseTag, parseConventionalCommit, type ConventionalType } from "./commit_subjects";
import type { LogEntry } from "./git_types";

export const OLD_COMMIT_MS = 604_800_000;

export function commitType(entry: LogEntry): { type: ConventionalType | "merge" | null; subject: string } {
  if (entry.parents.length >= 2) return { type: "merge", subject: entry.message };
  const conventional = parseConventionalCommit(entry.message);
  if (conventional) return { type: conventional.type, subject: conventional.subject };
  return { type: null, subject: entry.message };
}

export function relativeCommitTime(date: string, now: number): string {
  const time = Date.parse(date);
  if (Number.isNaN(time)) return date;
  const seconds = Math.max(0, Math.round((now - time) / 1000));
  if (seconds < 60) return translate("git.time.now");
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return translate("git.time.minutes", { n: minutes });
  const hours = Math.round(minutes / 60);
  if (hours < 24) return translate("git.time.hours", { n: hours });
  const days = Math.round(hours / 24);
  if (days < 30) return translate("git.time.days", { n: days });
  const months = Math.round(days / 30);
  if (months < 12) return translate("git.time.months", { n: months });
  return translate("git.time.years", { n: Math.round(days / 365) });
}

export function isOldCommit(entry: LogEntry, now: number): boolean {
  const time = Date.parse(entry.date);
  return !Number.isNaN(time) && now - time > OLD_COMMIT_MS;
}

export type DotState = "neutral" | "unpushed" | "pushed";

export function dotState(entry: LogEntry, upstream: string | null): DotState {
  if (!upstream) return "neutral";
  return entry.inUpstream ? "pushed" : "unpushed";
}

export interface RefChip {
  kind: "current" | "unpushed" | "remote" | "local" | "build" | "version";
  label: string;
  tooltip: string;
  tone: "accent-soft" | "warning" | "success" | "neutral";
}

export function commitRefs(entry: LogEntry, current: string | null, upstream: string | null, showBuilds: boolean): RefChip[] {
  const chips: RefChip[] = [];
  if (entry.head && current) {
    chips.push({ kind: "current", label: current, tooltip: translate("git.ref.current", { name: current }), tone: "accent-soft" });
  }
  if (upstream && !entry.inUpstream) {
    chips.push({ kind: "unpushed", label: translate("git.ref.unpushed"), tooltip: translate("git.ref.unpushed.tooltip", { upstream }), tone: "warning" });
  }
  const remotes = entry.refs.filter((ref) => ref.kind === "remote").map((ref) => ref.name);
  if (upstream && remotes.includes(upstream)) {
    chips.push({
      kind: "remote",
      label: translate("git.ref.remote", { remote: upstream.split("/")[0] }),
      tooltip: translate("git.ref.remote.tooltip", { names: remotes.join(", ") }),
      tone: "success",
    });
  }
  for (const ref of entry.refs) {
    if (ref.kind === "local" && !(entry.head && ref.name === current)) {
      chips.push({ kind: "local", label: ref.name, tooltip: translate("git.ref.local", { name: ref.name }), tone: "neutral" });
    }
  }
  for (const ref of entry.refs) {
    if (ref.kind !== "tag") continue;
    const build = ref.name.startsWith("build-");
    if (build && !showBuilds) continue;
    chips.push({ kind: build ? "build" : "version", label: ref.name, tooltip: translate("git.ref.tag", { name: ref.name }), tone: "neutral" });
  }
  return chips;
}

export interface BoardCard {
  id: string;
  name: string;
  url: string;
}

export interface PhaseChip {
  label: string;
  action: { kind: "spec"; slug: string } | { kind: "card"; id: string } | null;
}

const SPEC_SLUG = /^[A-Za-z0-9._-]+$/;

function present(value: string | null): string | null {
  const trimmed = value?.trim() ?? "";
  return trimmed === "" ? null : trimmed;
}

export function commitPhaseChip(entry: LogEntry, cards: BoardCard[] | null): PhaseChip | null {
  const phase = present(entry.trailers.phase);
  const card = present(entry.trailers.card);
  const rawSpec = present(entry.trailers.spec);
  if (phase === null && card === null && rawSpec === null) {
    const tag = commitPhaseTag(entry.message);
    return tag === null ? null : { label: tag, action: null };
  }
  const spec = rawSpec !== null && SPEC_SLUG.test(rawSpec) && rawSpec !== "." && rawSpec !== ".." ? rawSpec : null;
  const phaseLabel = phase ?? commitPhaseTag(entry.message);
  const found = card === null ? undefined : (cards ?? []).find((item) => item.id === card || item.url.includes(`/c/${card}/`));
  const cardLabel = card === null ? null : found?.name ?? card;
  const labels = [phaseLabel, cardLabel].filter((label): label is string => label !== null);
  const label = labels.length > 0 ? labels.join(" · ") : rawSpec ?? "";
  let action: PhaseChip["action"] = null;
  if (spec !== null) action = { kind: "spec", slug: spec };
  else if (card !== null) action = { kind: "card", id: found?.id ?? card };
  return { label, action };
}

export function matchesLogQuery(entry: LogEntry, text: string): boolean {
  const query = text.trim().toLowerCase();
  if (query === "") return true;
  return entry.message.toLowerCase().includes(query) || entry.author.toLowerCase().includes(query) || entry.hash.toLowerCase().startsWith(query);
}
