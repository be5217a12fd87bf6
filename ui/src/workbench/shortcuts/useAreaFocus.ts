// The workbench's panels and the screen over them take the keyboard a command handed them: the
// area's first field that takes typed text, else the area itself, so the next keys land there and
// never press a button the user did not move to. An area whose field appears a little later (a
// screen whose module is loading, a terminal whose emulator is opening) gets it then, unless the
// user has moved the focus meanwhile.
import { firstTextField } from "../../base/dialogs/focusables";
import { useFocusRequest, type FocusAttempt } from "../../base/focus_requests";
import type { FocusArea } from "../../base/store_state";

type WorkbenchArea = Exclude<FocusArea, "editor">;

/** Where in an area its keys go first: Planejamento's composer before any other field of the panel. */
const PREFERRED: Partial<Record<WorkbenchArea, string>> = {
  planejamento: '[data-testid="planejamento-composer-area"]',
};

const CONTAINERS: Readonly<Record<WorkbenchArea, string>> = {
  center: "[data-mode-screen]",
  sidebar: '[data-layout-panel="sidebar"]',
  planejamento: '[data-layout-panel="planejamento"]',
  terminal: '[data-layout-panel="terminal"]',
  overlay: '[data-testid="screen-overlay"]',
};

function shown(element: HTMLElement): boolean {
  const box = element.getBoundingClientRect();
  return box.width > 0 && box.height > 0 && window.getComputedStyle(element).visibility !== "hidden" && !element.closest("[hidden], [inert]");
}

/** One attempt at giving the area the keyboard; answers whether the request is settled. */
export function takeAreaFocus(area: WorkbenchArea, attempt: FocusAttempt): boolean {
  const container = document.querySelector<HTMLElement>(CONTAINERS[area]);
  if (!container || !shown(container)) return false;
  if (attempt.placed && document.activeElement !== container) return true;
  const preferred = PREFERRED[area] ? container.querySelector<HTMLElement>(PREFERRED[area]) : null;
  const field = (preferred && firstTextField(preferred)) ?? firstTextField(container);
  if (field) {
    field.focus();
    return document.activeElement === field;
  }
  container.focus({ preventScroll: true });
  attempt.placed = document.activeElement === container;
  return false;
}

function useArea(area: WorkbenchArea): void {
  useFocusRequest(area, true, (attempt) => takeAreaFocus(area, attempt));
}

export function useAreaFocus(): void {
  useArea("center");
  useArea("sidebar");
  useArea("planejamento");
  useArea("terminal");
  useArea("overlay");
}
