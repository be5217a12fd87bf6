// WebKit draws overlay scroll bars after the rest of the page, above any dialog, and keeps a scroll
// bar once made whatever the element's style says of it later. While a dialog is open, the scroll
// areas of the window beneath it, those there at its opening and those that come while it is open,
// are held (`data-scroll-held`: overflow hidden, the scroll position kept), so none of them shows a
// bar over the dialog.
const HELD = "data-scroll-held";
let openDialogs = 0;
let watcher: MutationObserver | null = null;
const held = new Set<Element>();

function scrolls(element: Element): boolean {
  const style = getComputedStyle(element);
  return [style.overflowX, style.overflowY].some((value) => value === "auto" || value === "scroll");
}

function holdWithin(element: Element): void {
  for (const candidate of [element, ...Array.from(element.querySelectorAll("*"))]) {
    if (held.has(candidate) || !scrolls(candidate)) continue;
    held.add(candidate);
    candidate.setAttribute(HELD, "");
  }
}

/** Holds the scroll areas inside `root` (the window's content) until the answered release is called. */
export function holdScrollAreas(root: Element | null = document.getElementById("root")): () => void {
  openDialogs += 1;
  if (openDialogs === 1 && root) {
    for (const child of Array.from(root.children)) holdWithin(child);
    watcher = new MutationObserver((changes) => {
      for (const change of changes) {
        if (change.type === "attributes") holdWithin(change.target as Element);
        else change.addedNodes.forEach((node) => node instanceof Element && holdWithin(node));
      }
    });
    watcher.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ["class", "style"] });
  }
  let released = false;
  return () => {
    if (released) return;
    released = true;
    openDialogs -= 1;
    if (openDialogs > 0) return;
    watcher?.disconnect();
    watcher = null;
    for (const element of held) element.removeAttribute(HELD);
    held.clear();
  };
}
