// Navigation actions: which screen the window shows and which mode the workbench is in. All
// synchronous; each replaces a top-level field or merges into a slice of the window's store.
import { uiStore } from "./store";
import { MODES, type Mode, type Screen, type UiSlice } from "./store_state";

export function isMode(value: unknown): value is Mode {
  return typeof value === "string" && (MODES as readonly string[]).includes(value);
}

export function setScreen(screen: Screen): void {
  uiStore.setState({ screen });
}

export function openSettings(section?: string): void {
  if (section !== undefined) uiStore.setSlice("ui", { settingsSection: section });
  setScreen("settings");
}

export function openPainelTab(tab: UiSlice["painelTab"]): void {
  uiStore.setSlice("ui", { painelTab: tab });
  setScreen("painel");
}

export function showHome(view: UiSlice["homeView"] = "list"): void {
  if (view === "board") uiStore.setSlice("ui", { homeView: "board" });
  else uiStore.setSlice("ui", { homeView: "list", homeBoardFullscreen: false });
  goToMode("inicio");
}

export function setHomeBoardFullscreen(on: boolean): void {
  uiStore.setSlice("ui", { homeBoardFullscreen: on });
}

export function setSidebarTab(tab: UiSlice["sidebarTab"]): void {
  uiStore.setSlice("ui", { sidebarTab: tab });
}

export function setCommandScreen(command: string | null): void {
  uiStore.setSlice("ui", { commandScreen: command });
}

export function focusCommandScreen(command: string): void {
  uiStore.setSlice("ui", { commandScreen: command, modeFocus: command });
}

export function openSearch(): void {
  setScreen("project");
  uiStore.setSlice("ui", { sidebarTab: "search", searchFocus: true });
}

/** Opens a phases document for the next run: the finished run's summary closes, then "construir". */
export function openRunDoc(path: string): void {
  const { run } = uiStore.getState();
  const finishedRun = run.finished?.run;
  uiStore.setSlice("ui", (ui) => ({
    buildSummaryClosed: finishedRun ?? ui.buildSummaryClosed,
    runDoc: path,
  }));
  if (run.form && run.form.doc != null) {
    uiStore.setSlice("run", (current) => ({ form: { ...current.form, doc: null } }));
  }
  goToMode("construir");
}

/** Sets the mode when it is one of `MODES` and differs from the current one. */
export function setMode(mode: string): void {
  if (isMode(mode) && uiStore.getState().ui.mode !== mode) {
    uiStore.setSlice("ui", { mode });
  }
}

/** Shows the project screen in the mode; every mode but "conversar" also reveals the center. */
export function goToMode(mode: string): void {
  if (!isMode(mode)) return;
  if (uiStore.getState().screen !== "project") setScreen("project");
  setMode(mode);
  if (mode !== "conversar") {
    uiStore.setSlice("ui", (ui) => ({ centerReveal: ui.centerReveal + 1 }));
  }
}

/** `goToMode` while a project is open; nothing otherwise. */
export function switchMode(mode: string): void {
  if (isMode(mode) && uiStore.getState().project.current !== null) goToMode(mode);
}
