// The workbench's window-wide keys: modes, panel toggles, focus mode, Escape out of focus, and
// the project search. A mode or a panel they show takes the keyboard. Key presses inside the
// terminal view are left to the terminal.
import { useEffect } from "react";
import { useLayout } from "../../base/layout/LayoutProvider";
import type { PanelName } from "../../base/layout/layout_model";
import type { LayoutController } from "../../base/layout/layout_controller";
import { openSearch } from "../../base/navigation";
import { hasOpenPopup, insideTerminal } from "../../base/popups";
import { uiStore } from "../../base/store";
import { MODES } from "../../base/store_state";
import { showPanelWithKeyboard, switchModeWithKeyboard } from "./keyboard_handover";
import { isSearchKey, shortcutOf } from "./shortcut_keys";

function panelOfTarget(target: EventTarget | null): PanelName | null {
  const panel = (target as Element | null)?.closest?.("[data-layout-panel]");
  return (panel?.getAttribute("data-layout-panel") as PanelName | null) ?? null;
}

function plainEscape(event: KeyboardEvent): boolean {
  return (
    event.key === "Escape" && !event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey && !event.isComposing
  );
}

/** Handles one key press of the document; answers nothing, consumes what it takes. */
export function handleGlobalShortcut(event: KeyboardEvent, layout: LayoutController): void {
  if (event.defaultPrevented || insideTerminal(event.target)) return;
  const state = uiStore.getState();
  if (plainEscape(event)) {
    if (layout.getSnapshot().focused !== null && !hasOpenPopup() && state.screen === "project") {
      event.preventDefault();
      layout.exitFocus();
    }
    return;
  }
  if (isSearchKey(event)) {
    if (state.project.current === null) return;
    event.preventDefault();
    openSearch();
    if (layout.getSnapshot().layout?.sidebar.collapsed) layout.show("sidebar");
    return;
  }
  const shortcut = shortcutOf(event);
  if (!shortcut) return;
  const otherScreen = state.screen !== "project";
  if (shortcut.kind === "mode") {
    if (state.project.current === null) return;
    event.preventDefault();
    switchModeWithKeyboard(MODES[shortcut.index]);
    return;
  }
  if (shortcut.kind === "focus") {
    if (otherScreen) return;
    event.preventDefault();
    layout.toggleFocus(panelOfTarget(event.target));
    return;
  }
  event.preventDefault();
  showPanelWithKeyboard(layout, shortcut.panel, otherScreen ? "reveal" : "toggle");
}

export function useGlobalShortcuts(): void {
  const { controller } = useLayout();
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => handleGlobalShortcut(event, controller);
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [controller]);
}
