// The dashboard's actions on the store: opening it, changing filters or currency, loading the
// datasets and Trello feeds (a newer load drops an older one's answers), and exporting the report.
import { errorText, invokeRaw } from "../shell/adapter";
import { setScreen } from "../shell/navigation";
import { uiStore } from "../shell/store";
import { translate } from "../shell/translate";
import { mainProjectOf } from "../runs/executions";
import { buildPainelView } from "./build_view";
import { readPainelDatasets } from "./dataset";
import { painelFilters } from "./painel_slice";
import { readPainelPrefs } from "./prefs";
import { boardNames as readBoardNames, projectBoards, readFeed, readPreferenceOrNull, trelloConnected } from "./trello_feeds";
import type { Currency, PainelFilters, PainelInput } from "./types";
import { periodWindows } from "./windows";

let generation = 0;
/** The last input the view was built from, kept for currency changes. */
let lastInput: PainelInput | null = null;
let cachedNames: Map<string, string> | null = null;
let opening: Promise<void> | null = null;

const slice = () => uiStore.getState().painel;
const setPainel = (patch: Partial<ReturnType<typeof slice>>) => uiStore.setSlice("painel", patch);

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

export function changePainelCurrency(currency: Currency): Promise<void> {
  setPainel({ filters: { ...slice().filters, currency } });
  if (!lastInput) return loadPainel({});
  lastInput = { ...lastInput, filters: { ...lastInput.filters, currency } };
  setPainel({ view: buildPainelView(lastInput) });
  return Promise.resolve();
}

export async function loadPainel({ refreshTrello = false, silent = false }: { refreshTrello?: boolean; silent?: boolean }): Promise<void> {
  const mine = ++generation;
  const current = () => mine === generation;
  const now = new Date();
  const filters = painelFilters(slice().filters);
  if (!silent) setPainel({ loading: true, trelloLoading: true });
  const { previousWindow } = periodWindows(filters.period, now);

  let dataset;
  let globalMonth;
  try {
    [dataset, globalMonth] = await readPainelDatasets(filters, now);
  } catch (error) {
    if (current()) setPainel({ loading: false, trelloLoading: false, error: translate("painel.error.load", { message: errorText(error) }) });
    return;
  }

  const projects = filters.project !== null ? [filters.project] : dataset.projects;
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
  const input: PainelInput = { dataset, globalMonth, boards: [], trelloConnected: connected, prefs: readPainelPrefs({ budget, fxRate, slos, publishFailureDays }), filters, now };
  const readsTrello = connected && selected.length > 0;
  const named = () => boards.map((id) => ({ id, name: cachedNames?.get(id) ?? id }));
  if (!(silent && readsTrello)) {
    lastInput = input;
    setPainel({ view: buildPainelView(input), loading: false, trelloLoading: readsTrello, error: null, boards: named(), projects: dataset.projects });
  }
  if (!readsTrello) return;

  const [names, feeds] = await Promise.all([
    cachedNames ? Promise.resolve(cachedNames) : readBoardNames(),
    Promise.all(selected.map((id) => readFeed(id, previousWindow.from, refreshTrello))),
  ]);
  if (!current()) return;
  cachedNames = names;
  lastInput = { ...input, boards: feeds.map((read) => read.feed), trelloConnected: !feeds.some((read) => read.disconnected) };
  setPainel({
    view: buildPainelView(lastInput),
    loading: false,
    trelloLoading: false,
    error: null,
    boards: named(),
    projects: dataset.projects,
    ...(feeds.some((read) => read.read) ? { trelloReadAt: now.getTime() } : {}),
  });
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
