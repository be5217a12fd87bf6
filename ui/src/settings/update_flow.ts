// The update flow of a window: checking (on demand, at start and daily, and from the backend's
// event), the banner's state, and installing, with a confirmation while work is running or
// files are unsaved in any window.
import { useEffect } from "react";
import { errorText, invokeCommand, listenOwnWindow, subscribeUntilTeardown } from "../base/adapter";
import { coreRequest } from "../base/core/core_client";
import { uiStore } from "../base/store";
import type { UpdateSlice } from "../base/store_state";
import { translate } from "../base/translate";

export interface UpdateInfo {
  available: boolean;
  version?: string;
  notes?: string;
  reason?: string;
}

export interface ActiveProcess {
  kind: string;
  label: string;
}

export const UPDATE_CHECK_EVERY_MS = 86_400_000;
export const CONFIRM_POLL_MS = 200;
export const CONFIRM_LIMIT_MS = 10_000;
/** The kind of a confirmation line for an editor file with unsaved changes. */
export const UNSAVED_FILE_KIND = "unsaved-file";

/** Keeps `available` when it is a boolean, and the texts among `version`, `notes` and `reason`. */
export function normaliseUpdateInfo(value: unknown): UpdateInfo {
  if (!value || typeof value !== "object" || typeof (value as { available?: unknown }).available !== "boolean") {
    return { available: false };
  }
  const record = value as Record<string, unknown>;
  const info: UpdateInfo = { available: record.available as boolean };
  for (const field of ["version", "notes", "reason"] as const) {
    if (typeof record[field] === "string") info[field] = record[field] as string;
  }
  return info;
}

export type UpdateCheckResult =
  | { state: "available"; version: string | null }
  | { state: "upToDate" }
  | { state: "error"; reason: string };

/** What the check dialog shows for an answer (or the command's failure). */
export function classifyUpdateCheck(outcome: { answer: unknown } | { failure: unknown }): UpdateCheckResult {
  if ("failure" in outcome) return { state: "error", reason: errorText(outcome.failure) };
  const malformed: UpdateCheckResult = { state: "error", reason: translate("update.check.malformed") };
  const answer = outcome.answer;
  if (!answer || typeof answer !== "object" || Array.isArray(answer)) return malformed;
  const record = answer as Record<string, unknown>;
  if (typeof record.available !== "boolean") return malformed;
  if (record.available) return { state: "available", version: typeof record.version === "string" ? record.version : null };
  if (record.reason === null || record.reason === undefined) return { state: "upToDate" };
  if (typeof record.reason === "string" && record.reason !== "") return { state: "error", reason: record.reason };
  return malformed;
}

function setUpdate(patch: Partial<UpdateSlice>): void {
  uiStore.setSlice("update", patch);
}

/** Runs one check; answers the raw outcome so the dialog can classify it. */
export async function checkForUpdate(broadcast?: boolean): Promise<{ answer: unknown } | { failure: unknown }> {
  setUpdate({ checking: true, error: null });
  try {
    const answer = await invokeCommand("update_check", broadcast === undefined ? {} : { broadcast });
    setUpdate({ check: normaliseUpdateInfo(answer), checkedAt: Date.now() });
    return { answer };
  } catch (failure) {
    const message = errorText(failure);
    setUpdate({
      check: { available: false, reason: message },
      checkedAt: Date.now(),
      error: translate("update.check.failed", { message }),
    });
    return { failure };
  } finally {
    setUpdate({ checking: false });
  }
}

/** An update found by the backend's own loop or another window's check. */
export function applyUpdateEvent(payload: unknown): void {
  const info = normaliseUpdateInfo(payload);
  if (info.available) setUpdate({ check: info, checkedAt: Date.now() });
}

/**
 * The installation's version changed (another process of it updated it, or an update was undone):
 * the offer shown may now be what is installed or being confirmed, so it is checked again.
 */
export function applyInstallationChange(): void {
  checkForUpdate().catch(() => undefined);
}

/**
 * Checks at once and every 24 hours while the window lives, hears the backend's findings, and
 * checks again whenever the installation's version changes.
 */
export function useUpdateTimer(): void {
  useEffect(() => {
    const stopEvents = subscribeUntilTeardown(() => listenOwnWindow("update://available", applyUpdateEvent));
    const stopChanges = subscribeUntilTeardown(() => listenOwnWindow("update://installation", applyInstallationChange));
    checkForUpdate().catch(() => undefined);
    const timer = window.setInterval(() => void checkForUpdate().catch(() => undefined), UPDATE_CHECK_EVERY_MS);
    return () => {
      stopEvents();
      stopChanges();
      window.clearInterval(timer);
    };
  }, []);
}

/** "Agora não": the update found is kept but no longer shown. */
export function dismissUpdate(): void {
  const { check } = uiStore.getState().update;
  if (check) setUpdate({ check: { ...check, available: false } });
}

async function activeProcesses(): Promise<ActiveProcess[]> {
  const answer = await invokeCommand("app_active_processes");
  if (!Array.isArray(answer)) return [];
  return answer
    .filter((entry): entry is Record<string, unknown> => !!entry && typeof entry === "object")
    .map((entry) => ({ kind: String(entry.kind ?? ""), label: String(entry.label ?? "") }));
}

/** The unsaved paths every window reported to the backend; malformed entries are skipped. */
async function reportedUnsavedPaths(): Promise<string[]> {
  const answer = await invokeCommand("app_unsaved_files");
  if (!Array.isArray(answer)) return [];
  return answer.flatMap((entry) => {
    const paths = (entry as { paths?: unknown } | null)?.paths;
    return Array.isArray(paths) ? paths.filter((path): path is string => typeof path === "string") : [];
  });
}

/**
 * This window's unsaved files, then those of the other windows (a failed ask leaves this
 * window's own), each path once.
 */
async function unsavedFiles(): Promise<ActiveProcess[]> {
  const own = [...uiStore.getState().editor.dirty];
  const reported = await reportedUnsavedPaths().catch(() => []);
  return [...new Set([...own, ...reported])].map((path) => ({ kind: UNSAVED_FILE_KIND, label: path }));
}

async function install(): Promise<void> {
  setUpdate({ installing: true, error: null });
  await invokeCommand("update_install");
}

/** "Atualizar e reiniciar": installs at once, or asks first while work runs or files are unsaved in any window. */
export async function startUpdateInstall(): Promise<void> {
  const { installing, confirm } = uiStore.getState().update;
  if (installing || confirm !== null) return;
  const [processes, files] = await Promise.all([activeProcesses().catch(() => []), unsavedFiles()]);
  const waiting = [...processes, ...files];
  if (waiting.length > 0) {
    setUpdate({ confirm: waiting, confirming: false, confirmError: null });
    return;
  }
  try {
    await install();
  } catch (error) {
    const failed = translate("update.install.failed", { message: errorText(error) });
    setUpdate({ installing: false, error: failed });
    // The offer shown may be stale (installed meanwhile, or no longer offered here): the banner
    // follows a fresh check, and shows the failure beside an offer that still stands.
    await checkForUpdate().catch(() => undefined);
    if (uiStore.getState().update.check?.available) setUpdate({ error: failed });
  }
}

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => window.setTimeout(resolve, ms));
}

async function waitForNoProcesses(): Promise<void> {
  const deadline = Date.now() + CONFIRM_LIMIT_MS;
  for (;;) {
    if ((await activeProcesses()).length === 0) return;
    if (Date.now() + CONFIRM_POLL_MS > deadline) throw new Error(translate("update.confirm.timeout"));
    await delay(CONFIRM_POLL_MS);
  }
}

/** Cancels every process of every window, waits until none is left (at most 10 s), then installs. */
export async function confirmUpdateInstall(): Promise<void> {
  const { confirm, confirming } = uiStore.getState().update;
  if (confirm === null || confirming) return;
  setUpdate({ confirming: true, confirmError: null });
  try {
    await coreRequest({ type: "core.cancelAll" });
    await waitForNoProcesses();
    await install();
    setUpdate({ confirm: null, confirming: false });
  } catch (error) {
    setUpdate({
      installing: false,
      confirming: false,
      confirmError: translate("update.install.failed", { message: errorText(error) }),
    });
  }
}

export function cancelUpdateConfirm(): void {
  if (uiStore.getState().update.confirming) return;
  setUpdate({ confirm: null, confirmError: null });
}

/** The confirmation's line for a process or an unsaved file. */
export function confirmLine(entry: ActiveProcess): string {
  if (entry.kind === UNSAVED_FILE_KIND) return translate("update.confirm.unsaved", { path: entry.label });
  const kind = entry.kind === "run" ? translate("update.confirm.kind.run") : entry.kind === "sessão" ? translate("update.confirm.kind.session") : entry.kind;
  return `${kind}: ${entry.label}`;
}
