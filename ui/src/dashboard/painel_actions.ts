// The dashboard's actions on the store: opening it, changing filters or currency, loading the
// datasets and Trello feeds (a newer load drops an older one's answers), and exporting the report.
import { errorText, invokeRaw } from "../base/adapter";
import { setScreen } from "../base/navigation";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { mainProjectOf } from "../runs";
import { readPainelDatasets } from "./dataset";
import { painelFilters, type PainelSlice } from "./painel_slice";
import { readPainelPrefs } from "./prefs";
import { boardNames as readBoardNames, projectBoards, readFeed, readPreferenceOrNull, trelloConnected } from "./trello_feeds";
import type { Currency, PainelFilters } from "./types";
import type { LoadSummary, ViewRequest } from "./view_builder";
import { viewHostOf } from "./view_host";
import { startViewWorker } from "./view_worker_start";
import { periodWindows } from "./windows";

let generation = 0;
/** The load and the rest of the input the view was last built from, kept for currency changes. */
let lastInput: { load: number; request: ViewRequest } | null = null;
let cachedNames: Map<string, string> | null = null;
let opening: Promise<void> | null = null;
const viewHost = viewHostOf(startViewWorker);

const slice = () => uiStore.getState().painel;
const setPainel = (patch: Partial<PainelSlice>) => uiStore.setSlice("painel", patch);
const chosenCurrency = () => painelFilters(slice().filters).currency;

/**
 * Builds the view of a load in the currency chosen when the view is ready (a currency chosen
 * during the build builds it again) and stores it with `patch` while `wanted` holds. Answers
 * whether it was stored.
 */
async function showView(load: number, request: ViewRequest, wanted: () => boolean, patch: Partial<PainelSlice> = {}): Promise<boolean> {
  const host = await viewHost();
  for (;;) {
    const currency = chosenCurrency();
    const input = { ...request, filters: { ...request.filters, currency } };
    const view = await host.build(load, input);
    if (!wanted()) return false;
    if (chosenCurrency() !== currency) continue;
    lastInput = { load, request: input };
    setPainel({ view, ...patch });
    return true;
  }
}

/** The board names read since the dashboard was last opened; null before any read. */
export function knownBoardNames(): Map<string, string> | null {
  return cachedNames;
}

/** Shows the dashboard for the current project and loads it with fresh Trello feeds. */
export function openPainel(): Promise<void> {
  const current = uiStore.getState().project.current;
  const filters = { ...slice().filters, project: current ? mainProjectOf(current.path) : null, boardId: "all" };
  delete filters.engine;
  delete filters.model;
  setPainel({ filters });
  setScreen("painel");
  if (opening) return opening;
  cachedNames = null;
  opening = loadPainel({ refreshTrello: true }).finally(() => {
    opening = null;
  });
  return opening;
}

export function changePainelFilters(patch: Partial<PainelFilters>): Promise<void> {
  const before = slice().filters;
  const filters = { ...before, ...patch };
  if ("project" in patch && !("boardId" in patch)) filters.boardId = "all";
  if (patch.engine === "") delete filters.engine;
  if (patch.model === "") delete filters.model;
  setPainel({ filters });
  const refreshTrello = filters.period !== before.period || filters.boardId !== before.boardId || filters.project !== before.project;
  return loadPainel({ refreshTrello });
}

/** Rebuilds the view in the currency without reading anything; a load started meanwhile wins. */
export async function changePainelCurrency(currency: Currency): Promise<void> {
  setPainel({ filters: { ...slice().filters, currency } });
  if (!lastInput) return loadPainel({});
  const started = generation;
  const still = () => generation === started;
  try {
    await showView(lastInput.load, lastInput.request, still);
  } catch (error) {
    if (still()) setPainel({ error: loadError(error) });
  }
}

const loadError = (error: unknown) => translate("painel.error.load", { message: errorText(error) });

export async function loadPainel({ refreshTrello = false, silent = false }: { refreshTrello?: boolean; silent?: boolean }): Promise<void> {
  const mine = ++generation;
  const current = () => mine === generation;
  const failed = (error: unknown) => {
    if (current()) setPainel({ loading: false, trelloLoading: false, error: loadError(error) });
  };
  const now = new Date();
  const filters = painelFilters(slice().filters);
  if (!silent) setPainel({ loading: true, trelloLoading: true });
  const { previousWindow } = periodWindows(filters.period, now);

  let summary: LoadSummary | null;
  try {
    const [host, answers] = await Promise.all([viewHost(), readPainelDatasets(filters, now)]);
    summary = await host.load(mine, answers, current);
  } catch (error) {
    failed(error);
    return;
  }
  if (summary === null) return;

  const projects = filters.project !== null ? [filters.project] : summary.projects;
  const [budget, fxRate, slos, publishFailureDays, connected, boards] = await Promise.all([
    readPreferenceOrNull("painel.budget"),
    readPreferenceOrNull("painel.fxRate"),
    readPreferenceOrNull("painel.slos"),
    readPreferenceOrNull("painel.publishFailureDays"),
    trelloConnected(),
    projectBoards(projects),
  ]);
  if (!current()) return;
  const selected = filters.boardId === "all" ? boards : boards.filter((id) => id === filters.boardId);
  const request: ViewRequest = { boards: [], trelloConnected: connected, prefs: readPainelPrefs({ budget, fxRate, slos, publishFailureDays }), filters, now };
  const readsTrello = connected && selected.length > 0;
  const named = () => boards.map((id) => ({ id, name: cachedNames?.get(id) ?? id }));
  try {
    if (!(silent && readsTrello)) {
      const patch = { loading: false, trelloLoading: readsTrello, error: null, boards: named(), projects: summary.projects };
      if (!(await showView(mine, request, current, patch))) return;
    }
    if (!readsTrello) return;

    const [names, feeds] = await Promise.all([
      cachedNames ? Promise.resolve(cachedNames) : readBoardNames(boards),
      Promise.all(selected.map((id) => readFeed(id, previousWindow.from, refreshTrello))),
    ]);
    if (!current()) return;
    cachedNames = names;
    const withFeeds = { ...request, boards: feeds.map((read) => read.feed), trelloConnected: !feeds.some((read) => read.disconnected) };
    await showView(mine, withFeeds, current, {
      loading: false,
      trelloLoading: false,
      error: null,
      boards: named(),
      projects: summary.projects,
      ...(feeds.some((read) => read.read) ? { trelloReadAt: now.getTime() } : {}),
    });
  } catch (error) {
    failed(error);
  }
}

let refreshRunning: Promise<void> | null = null;
let refreshQueued = false;

/** A silent reload; while one runs, at most one more is queued behind it. */
export function refreshPainelSilently(): void {
  if (refreshRunning) {
    refreshQueued = true;
    return;
  }
  refreshRunning = loadPainel({ silent: true }).finally(() => {
    refreshRunning = null;
    if (refreshQueued) {
      refreshQueued = false;
      refreshPainelSilently();
    }
  });
}

const two = (n: number) => String(n).padStart(2, "0");

/** Base64url of the text's UTF-8 bytes, without "=" at the end. */
export function base64UrlText(text: string): string {
  let binary = "";
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

/** The message of a failed export by the error text's kind. */
export function exportFailureText(error: string): string {
  const colon = error.indexOf(":");
  let message = error;
  if (colon > 0) {
    const kind = error.slice(0, colon);
    if (kind === "invalid_pdf") message = translate("painel.export.invalidPdf");
    else if (kind === "write_failed") message = translate("painel.export.writeFailed");
    else message = error.slice(colon + 1).trim();
  }
  return translate("painel.export.failed", { message });
}

export async function exportPainelPdf(): Promise<void> {
  const state = slice();
  if (!state.view || state.loading || state.trelloLoading || state.exportStatus.state === "exporting") return;
  setPainel({ exportStatus: { state: "exporting", message: null } });
  const now = new Date();
  const filters = painelFilters(state.filters);
  const name = `painel-${filters.period}-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}.pdf`;
  try {
    const { buildPainelReport } = await import("./pdf/painel_report");
    const bytes = buildPainelReport(state.view, filters, { boards: state.boards, generatedAt: now.getTime() });
    const answer = await invokeRaw<{ saved?: unknown; path?: unknown } | null>("painel_export_pdf", bytes, { "x-korvane-suggested-name": base64UrlText(name) });
    if (answer?.saved === true) {
      const path = typeof answer.path === "string" ? answer.path : "";
      setPainel({ exportStatus: { state: "saved", message: path ? translate("painel.export.saved", { path }) : translate("painel.export.savedNoPath") } });
    } else setPainel({ exportStatus: { state: "cancelled", message: translate("painel.export.cancelled") } });
  } catch (error) {
    setPainel({ exportStatus: { state: "error", message: exportFailureText(errorText(error)) } });
  }
}
