// Page-wide questions that keyboard handlers ask before they take a key.

const POPUP_ROLES = '[role="dialog"], [role="alertdialog"], [role="menu"], [role="search"]';

/** A dialog, an alert dialog, a menu or the editor's find field is open in the page. */
export function hasOpenPopup(): boolean {
  return document.querySelector(POPUP_ROLES) !== null;
}

/** The terminal view marks its element with this attribute; its key presses belong to it. */
export const TERMINAL_VIEW_ATTRIBUTE = "data-terminal-view";

export function insideTerminal(target: EventTarget | null): boolean {
  return !!(target as Element | null)?.closest?.(`[${TERMINAL_VIEW_ATTRIBUTE}]`);
}
