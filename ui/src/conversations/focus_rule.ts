// A card may take the focus only when the user is not typing somewhere: a key meant for a text
// field must never answer a card.
import { isTextField } from "../base/dialogs/focusables";

/** Whether a text field (an input that takes text, a text area or an editable element) has the focus. */
export function typingSomewhere(): boolean {
  return isTextField(document.activeElement);
}

/** Focuses the element unless the user is typing in a text field. */
export function focusUnlessTyping(element: HTMLElement | null): void {
  if (element && !typingSomewhere()) element.focus();
}
