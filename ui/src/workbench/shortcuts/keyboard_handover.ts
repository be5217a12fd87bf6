// The window's commands that open or show an area, each handing that area the keyboard: a mode
// its screen (the open file's editor in "Código", Planejamento's composer in "Conversar"), a panel
// itself, settings their screen.
import type { LayoutController } from "../../base/layout/layout_controller";
import type { PanelName } from "../../base/layout/layout_model";
import { requestFocus } from "../../base/focus_requests";
import { openSettings, switchMode } from "../../base/navigation";
import { uiStore } from "../../base/store";
import type { FocusArea } from "../../base/store_state";
import { editorState, openFile } from "../../workspace/editor_tabs";

/** The area of a mode's screen in the centre: the active file in "Código" when one is open, else the centre. */
function screenArea(mode: string): FocusArea {
  const active = mode === "codigo" ? editorState().active : null;
  return active !== null && active.startsWith("file:") ? "editor" : "center";
}

/**
 * Where a mode takes the keyboard: Conversar's place for it is Planejamento's composer (the
 * centre only shows the conversation's documents, and not always); every other mode's, its screen.
 */
function modeArea(mode: string): FocusArea {
  return mode === "conversar" ? "planejamento" : screenArea(mode);
}

/** `switchMode`, the mode's place for the keys taking the keyboard. Nothing without a project. */
export function switchModeWithKeyboard(mode: string): void {
  if (uiStore.getState().project.current === null) return;
  switchMode(mode);
  requestFocus(modeArea(mode));
}

/** Opens the settings at the section, their screen taking the keyboard. */
export function openSettingsWithKeyboard(section: string): void {
  openSettings(section);
  requestFocus("overlay");
}

/** Opens the file in the editor, which takes the keyboard at its cursor once the file is shown. */
export function openFileWithKeyboard(path: string): void {
  openFile(path);
  requestFocus("editor");
}

/**
 * Toggles or reveals the panel; when the panel is shown afterwards it takes the keyboard (the
 * centre through its mode's screen). A panel hidden by the toggle hands nothing over.
 */
export function showPanelWithKeyboard(layout: LayoutController, panel: PanelName, how: "toggle" | "reveal"): void {
  if (how === "toggle") layout.toggle(panel);
  else layout.reveal(panel);
  const shown = layout.getSnapshot().layout;
  if (!shown || shown[panel].collapsed || uiStore.getState().screen !== "project") return;
  requestFocus(panel === "center" ? screenArea(uiStore.getState().ui.mode) : panel);
}
