// Which window-wide shortcut a key press asks for. Physical keys win over characters, so the
// shortcuts work on keyboard layouts whose keys produce other characters.
import type { PanelName } from "../../base/layout/layout_model";

export type Shortcut = { kind: "focus" } | { kind: "mode"; index: number } | { kind: "panel"; panel: PanelName };

export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  isComposing: boolean;
}

const PANEL_LETTERS: Readonly<Record<string, PanelName>> = { b: "sidebar", j: "terminal", l: "planejamento" };

function digitOf(event: KeyPress): number | null {
  const physical = /^(?:Digit|Numpad)([1-5])$/.exec(event.code);
  if (physical) return Number(physical[1]);
  return /^[1-5]$/.test(event.key) ? Number(event.key) : null;
}

function letterOf(event: KeyPress): string {
  const physical = /^Key([A-Z])$/.exec(event.code);
  return physical ? physical[1].toLowerCase() : event.key.toLowerCase();
}

/** The shortcut of Ctrl (or Meta) with a key, without Alt or Shift and outside composition. */
export function shortcutOf(event: KeyPress): Shortcut | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey || event.isComposing) return null;
  if (event.code === "Period" || event.key === ".") return { kind: "focus" };
  const digit = digitOf(event);
  if (digit !== null) return { kind: "mode", index: digit - 1 };
  const panel = PANEL_LETTERS[letterOf(event)];
  return panel ? { kind: "panel", panel } : null;
}

/** Ctrl (or Meta) with K, without Alt or Shift, outside composition: the command palette. */
export function isPaletteKey(event: KeyPress): boolean {
  return (
    (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && !event.isComposing &&
    event.key.toLowerCase() === "k"
  );
}

/** Ctrl (or Meta) with Shift and F, without Alt, outside composition: the project search. */
export function isSearchKey(event: KeyPress): boolean {
  return (
    (event.ctrlKey || event.metaKey) && event.shiftKey && !event.altKey && !event.isComposing &&
    (event.code === "KeyF" || event.key.toLowerCase() === "f")
  );
}
