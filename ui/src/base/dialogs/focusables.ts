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
