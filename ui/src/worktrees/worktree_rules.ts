// Pure rules of the worktree views: names, order, chips, summaries, button reasons and texts.
import { plural, translate } from "../base/translate";
import type { CoreEvent } from "../base/core/core_event";
import type { StoreState } from "../base/store_state";
import type { IntegrateResult, WorktreeAvailability, WorktreeOutcome, WorktreeRecord } from "./worktree_types";

/** The availability's reason when it says worktrees cannot be made here, else null. */
export function worktreeUnavailableReason(state: StoreState): string | null {
  const availability = state.worktrees.availability as WorktreeAvailability | null;
  return availability?.available === false ? (availability.reason ?? availability.code ?? "") : null;
}

/** The slug a new worktree's branch is named after. */
export function worktreeSlug(kind: "run" | "session", value: string): string {
  if (kind === "session") return value;
  const parts = value.split(/[/\\]/).filter((part) => part !== "" && part !== ".");
  if (parts.length >= 4 && parts[0] === ".spec" && parts[1] === "features") return parts[2];
  return "run";
}

/** The message integration commits pending files with. */
export function worktreeCommitMessage(record: Pick<WorktreeRecord, "kind" | "command" | "executionId">): string {
  const label = record.kind === "run" ? "run" : record.command || "session";
  const id = record.executionId?.trim() ?? "";
  return id === "" ? `korvane: ${label}` : `korvane: ${label} ${id}`;
}

export function integrateResultText(result: IntegrateResult, base: string): string {
  if (result.status === "merged") return translate("worktree.integrate.merged", { base, head: result.head.slice(0, 7) });
  if (result.status === "up_to_date") return translate("worktree.integrate.upToDate", { base });
  return translate("worktree.integrate.conflict");
}

export function hasWorktreeChanges(record: Pick<WorktreeRecord, "commitsAhead" | "dirtyFiles">): boolean {
  return record.commitsAhead > 0 || record.dirtyFiles > 0;
}

/** 0 running, 1 with changes, 2 the others, 3 integrated. */
export function worktreeGroup(record: WorktreeRecord): number {
  if (record.status === "integrada") return 3;
  if (record.status === "ativa") return 0;
  return hasWorktreeChanges(record) ? 1 : 2;
}

/** The list's order: by group, keeping the backend's order within a group. */
export function orderWorktrees(records: readonly WorktreeRecord[]): WorktreeRecord[] {
  return records
    .map((record, index) => ({ record, index }))
    .sort((a, b) => worktreeGroup(a.record) - worktreeGroup(b.record) || a.index - b.index)
    .map(({ record }) => record);
}

export type ChipTone = "accent" | "success" | "neutral" | "purple" | "warning" | "danger";

export interface WorktreeChip {
  testId: string;
  text: string;
  tone: ChipTone;
  spinner?: boolean;
}

const STATUS_TONES: Record<string, ChipTone> = { ativa: "accent", concluida: "success", mantida: "neutral", integrada: "purple", orfa: "warning" };
const OUTCOME_TONES: Record<string, ChipTone> = { ok: "success", falha: "danger", cancelada: "neutral" };

export function worktreeChips(record: WorktreeRecord): WorktreeChip[] {
  const chips: WorktreeChip[] = [
    {
      testId: "worktree-status",
      text: translate(`worktree.status.${record.status}`),
      tone: STATUS_TONES[record.status] ?? "neutral",
      spinner: record.status === "ativa" || undefined,
    },
  ];
  if (record.outcome) {
    chips.push({ testId: "worktree-outcome", text: translate(`worktree.outcome.${record.outcome}`), tone: OUTCOME_TONES[record.outcome] ?? "neutral" });
  }
  if ((record.status === "concluida" || record.status === "mantida") && record.commitsAhead > 0) {
    chips.push({ testId: "worktree-not-integrated", text: translate("worktree.chip.notIntegrated"), tone: "warning" });
  }
  return chips;
}

/** Ids longer than 14 characters show their first 8, an ellipsis and their last 5. */
export function shortExecutionId(id: string): string {
  const chars = Array.from(id);
  if (chars.length <= 14) return id;
  return `${chars.slice(0, 8).join("")}…${chars.slice(-5).join("")}`;
}

export function executionLabel(record: Pick<WorktreeRecord, "kind" | "command">): string {
  return record.kind === "run" ? "vizorurur.ir" : (record.command ?? "");
}

export function worktreeSummary(record: Pick<WorktreeRecord, "commitsAhead" | "dirtyFiles">): string {
  if (!hasWorktreeChanges(record)) return translate("worktree.summary.none");
  return `${plural("worktree.row.ahead", record.commitsAhead)} · ${plural("worktree.row.dirty", record.dirtyFiles)}`;
}

/** Integrated records with no uncommitted file and no commit ahead: "Limpar integradas" removes them. */
export function cleanupCandidates(records: readonly WorktreeRecord[]): WorktreeRecord[] {
  return records.filter((record) => record.status === "integrada" && record.dirtyFiles === 0 && record.commitsAhead === 0);
}

export function canIntegrate(record: WorktreeRecord): boolean {
  return hasWorktreeChanges(record) && record.status !== "integrada" && record.status !== "orfa";
}

export interface RowButtons {
  open: boolean;
  changes: boolean;
  integrate: { reason: string | null } | null;
  keep: { reason: string | null } | null;
  openFolder: boolean;
  discard: { label: string; reason: string | null };
}

/** Which buttons a row shows and why each is disabled; `acting` is an action of the list running. */
export function worktreeRowButtons(record: WorktreeRecord, acting: boolean): RowButtons {
  const active = record.status === "ativa";
  const folderGone = record.status === "orfa" && record.orphanCause === "pasta-ausente";
  const busyText = translate("worktree.busy");
  const actingReason = acting ? translate("git.commit.reason.running") : null;
  const integrate = ["ativa", "concluida", "mantida"].includes(record.status)
    ? {
        reason:
          actingReason ?? (active ? busyText : canIntegrate(record) ? null : translate("worktree.integrate.nothing")),
      }
    : null;
  const keep = active || record.status === "concluida" ? { reason: actingReason ?? (active ? busyText : null) } : null;
  return {
    open: active,
    changes: !active && !folderGone,
    integrate,
    keep,
    openFolder: !folderGone,
    discard: {
      label: translate(record.status === "orfa" ? "worktree.action.clean" : "worktree.action.discard"),
      reason: actingReason ?? (active ? busyText : null),
    },
  };
}

/** The outcome a finished run or session of a worktree ended with. */
export function worktreeOutcomeOfEvent(event: CoreEvent): WorktreeOutcome | null {
  if (event.type === "session.result") return event.is_error === true ? "falha" : "ok";
  if (event.type !== "run.finished") return null;
  if (event.status === "finished") return "ok";
  if (event.status === "failed") return "falha";
  if (event.status === "cancelado") return "cancelada";
  return null;
}

/** The notice's text: the listed record's branch and outcome when present, else the notice's own. */
export function noticeText(branch: string, outcome: WorktreeOutcome | null): string {
  const outcomeText = outcome ? translate(`worktree.outcome.${outcome}`) : translate("worktree.status.concluida");
  return translate("worktree.notice.finished", { branch, outcome: outcomeText });
}

/** Discard counts: singular for 1, plural otherwise (also for 0), with the loss warning when either is above 0. */
export function discardTexts(commitsAhead: number, dirtyFiles: number): { commits: string; dirty: string; loss: boolean } {
  return {
    commits: plural("worktree.discard.commits", commitsAhead),
    dirty: plural("worktree.discard.dirty", dirtyFiles),
    loss: commitsAhead > 0 || dirtyFiles > 0,
  };
}
