// A card may take the focus only when the user is not typing somewhere: a key meant for a text
// field must never answer a card.

/** Whether a text field (an input that takes text, a text area or an editable element) has the focus. */
export function typingSomewhere(): boolean {
  const active = document.activeElement as HTMLElement | null;
  if (!active || active === document.body) return false;
  if (active.isContentEditable) return true;
  if (active instanceof HTMLTextAreaElement) return true;
  if (active instanceof HTMLInputElement) {
    return !["button", "checkbox", "radio", "submit", "reset", "range", "color", "file"].includes(active.type);
  }
  return false;
}

/** Focuses the element unless the user is typing in a text field. */
export function focusUnlessTyping(element: HTMLElement | null): void {
  if (element && !typingSomewhere()) element.focus();
}
