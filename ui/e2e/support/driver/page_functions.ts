// Functions both drivers run inside the page. Each uses only its arguments and the page.

/**
 * The box of the first element matching `css` whose text, accessible name or label is `name` (any,
 * when null); with `reveal`, once it is scrolled into view as a person scrolls to what they click.
 */
export function boxInPage(css: string, name: string | null, reveal = false) {
  const names = (element: Element): string[] => {
    const texts = [element.getAttribute("aria-label"), element.textContent, element.closest("label")?.textContent];
    if (element.id) texts.push(document.querySelector(`label[for="${CSS.escape(element.id)}"]`)?.textContent ?? null);
    return texts.filter((text): text is string => text !== null && text !== undefined).map((text) => text.trim());
  };
  // A label's text may go on after the name: "Sim — a description".
  const named = (candidate: Element) => names(candidate).some((text) => text === name || text.startsWith(`${name} — `));
  const element = [...document.querySelectorAll(css)].find((candidate) => name === null || named(candidate));
  if (!element) return null;
  if (reveal) element.scrollIntoView({ block: "nearest", inline: "nearest", behavior: "instant" });
  const rect = element.getBoundingClientRect();
  return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
}

/** The viewport's size in CSS pixels. */
export function viewportInPage() {
  return { width: window.innerWidth, height: window.innerHeight };
}

/** The box of `css` once it has stayed the same for five frames (or after 120 frames), rounded. */
export async function settledBoxInPage(css: string) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  let last: number[] = [];
  for (let frames = 0, same = 0; frames < 120 && same < 5; frames += 1) {
    await frame();
    const element = document.querySelector(css);
    if (!element) return null;
    const rect = element.getBoundingClientRect();
    const box = [rect.left, rect.top, rect.width, rect.height].map(Math.round);
    same = box.join() === last.join() ? same + 1 : 0;
    last = box;
  }
  return { left: last[0], top: last[1], width: last[2], height: last[3] };
}

/** Whether the first element matching `css` may be used (present, neither disabled nor aria-disabled). */
export function usableInPage(css: string) {
  const element = document.querySelector(css);
  return !!element && element.getAttribute("aria-disabled") !== "true" && !(element as HTMLButtonElement).disabled;
}

/** Chooses a `<select>`'s option by value as a person's choice does: the value changes and `change` fires. */
export function selectInPage(css: string, value: string) {
  const select = document.querySelector(css) as HTMLSelectElement | null;
  if (!select) return false;
  const setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")!.set!;
  setter.call(select, value);
  select.dispatchEvent(new Event("input", { bubbles: true }));
  select.dispatchEvent(new Event("change", { bubbles: true }));
  return select.value === value;
}

/** The text of the first element matching `css`, trimmed, or null. */
export function textInPage(css: string) {
  return document.querySelector(css)?.textContent?.trim() ?? null;
}

/** Whether the nearest scrolling ancestor of `css` (or itself) has more content than it shows. */
export function scrollsInPage(css: string) {
  for (let element = document.querySelector(css); element; element = element.parentElement) {
    const overflow = getComputedStyle(element).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && element.scrollHeight > element.clientHeight + 1) return true;
  }
  return false;
}

/** The rounded boxes of every element matching `css`, in document order, each with its test id, mode or class. */
export function boxesInPage(css: string) {
  return [...document.querySelectorAll(css)].map((element) => {
    const rect = element.getBoundingClientRect();
    const name = element.getAttribute("data-testid") ?? element.getAttribute("data-mode") ?? element.className;
    return { name: String(name), box: [rect.left, rect.top, rect.width, rect.height].map(Math.round) };
  });
}

/** How far `css` is scrolled from its end and from its start, once it has kept both for five frames. */
export async function scrollPositionInPage(css: string) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const box = document.querySelector(css);
  if (!box) return null;
  let last = "";
  for (let frames = 0, same = 0; frames < 120 && same < 5; frames += 1) {
    await frame();
    const now = `${box.scrollTop},${box.scrollHeight},${box.clientHeight}`;
    same = now === last ? same + 1 : 0;
    last = now;
  }
  return { fromEnd: Math.round(box.scrollHeight - box.clientHeight - box.scrollTop), top: Math.round(box.scrollTop) };
}

/**
 * Keeps the page painting, a nearly invisible pixel in its corner changing at every frame, until
 * `stopPaintingInPage`: WebKitGTK's driver takes a capture at the page's next painted frame, which
 * an idle page never paints.
 */
export function keepPaintingInPage() {
  const pixel = document.createElement("div");
  pixel.setAttribute("data-capture-pixel", "");
  Object.assign(pixel.style, { position: "fixed", left: "0", top: "0", width: "1px", height: "1px", pointerEvents: "none", zIndex: "2147483647", background: "#000" });
  document.body.append(pixel);
  const paint = (tick: number) => {
    if (!pixel.isConnected) return;
    pixel.style.opacity = tick % 2 === 0 ? "0.01" : "0.02";
    requestAnimationFrame(() => paint(tick + 1));
  };
  paint(0);
}

/** Ends `keepPaintingInPage`. */
export function stopPaintingInPage() {
  document.querySelectorAll("[data-capture-pixel]").forEach((pixel) => pixel.remove());
}

/**
 * What the first element matching `css` shows of its text: the text, how many of its leading
 * characters are drawn whole inside the element's box (leaving room for the "…" that marks a cut),
 * and the tooltip around it; null when there is no such element.
 */
export function shownTextInPage(css: string) {
  const element = document.querySelector(css);
  if (!element) return null;
  const text = element.textContent ?? "";
  const node = [...element.childNodes].find((child) => child.nodeType === Node.TEXT_NODE);
  const box = element.getBoundingClientRect();
  const cut = element.scrollWidth > element.clientWidth + 1;
  const context = document.createElement("canvas").getContext("2d")!;
  context.font = getComputedStyle(element).font;
  const right = box.right - (cut ? context.measureText("…").width : 0);
  const range = document.createRange();
  let shown = 0;
  while (node && shown < text.length) {
    range.setStart(node, shown);
    range.setEnd(node, shown + 1);
    if (range.getBoundingClientRect().right > right + 0.5) break;
    shown += 1;
  }
  return { text, shown, cut, tooltip: element.closest("[title]")?.getAttribute("title") ?? null };
}
