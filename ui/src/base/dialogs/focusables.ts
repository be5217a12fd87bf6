// Which elements inside a container take the keyboard focus, in document order.

const FOCUSABLE = [
  "button:not([disabled])",
  "a[href]",
  "input:not([disabled])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]",
].join(",");

function isHidden(element: HTMLElement): boolean {
  if (element.closest("[hidden]")) return true;
  const style = window.getComputedStyle(element);
  return style.display === "none" || style.visibility === "hidden";
}

/** Enabled buttons, links with a target, enabled fields, and elements with a tab index other than -1. */
export function focusableElements(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => element.getAttribute("tabindex") !== "-1" && !isHidden(element),
  );
}

const NOT_TYPED_INTO = ["button", "checkbox", "radio", "submit", "reset", "range", "color", "file", "hidden", "image"];

/** Whether the element takes typed text: a text-like input, a text area or an editable element. */
export function isTextField(element: Element | null): element is HTMLElement {
  if (!(element instanceof HTMLElement)) return false;
  if (element.isContentEditable || element instanceof HTMLTextAreaElement) return true;
  return element instanceof HTMLInputElement && !NOT_TYPED_INTO.includes(element.type);
}

/** The container's first enabled, shown field that takes typed text, in document order. */
export function firstTextField(container: HTMLElement): HTMLElement | null {
  const candidates = container.querySelectorAll<HTMLElement>('input:not([disabled]), textarea:not([disabled]), [contenteditable="true"]');
  for (const candidate of candidates) {
    if (isTextField(candidate) && !isHidden(candidate) && !(candidate as HTMLInputElement).readOnly) return candidate;
  }
  return null;
}
