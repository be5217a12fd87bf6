// The layout check the browser tests run on a region of the window (the centre, by default): what
// of it is drawn badly, as readable lines, none when the layout holds together. It looks for
// - text or controls drawn over other text or controls;
// - anything that scrolls sideways (outside code and diff editors), the document included;
// - anything drawn past the region's left or right edge;
// - text cut by a box that hides its overflow, where that box shows no ellipsis (or shows one with
//   no tooltip), and controls cut the same way;
// - a word broken across two lines anywhere but after a hyphen or a slash.
// What a scroller hides is simply out of view; code and diff editors lay out their own text.
import type { Locator, Page } from "playwright-core";

/** Where code and diff editors, and the terminal, draw: their insides are their own business. */
const EDITORS = ".cm-editor, .cm-mergeView, .git-diff-editors, .unified-diff, .xterm";

/** The window's centre: the current mode's screen. */
export function centreOf(page: Page): Locator {
  return page.locator('section[data-layout-panel="center"]');
}

/** The problems of the region's layout (the centre when no region is given), each as one readable line. */
export function centreLayoutProblems(page: Page, region: Locator = centreOf(page)): Promise<string[]> {
  return region.evaluateAll(inspectLayout, { editors: EDITORS, wordsOnly: false });
}

/** The words of the elements' text that are broken across two lines (not after a hyphen or slash). */
export function wordsBrokenAcrossLines(elements: Locator): Promise<string[]> {
  return elements.evaluateAll(inspectLayout, { editors: EDITORS, wordsOnly: true });
}

/**
 * Runs in the page, over each root element. Kept as one self-contained function because the
 * browser receives it as text.
 */
function inspectLayout(roots: Element[], options: { editors: string; wordsOnly: boolean }): string[] {
  type Box = { left: number; top: number; right: number; bottom: number };
  type Clipper = { element: Element; box: Box; x: string; y: string };
  type Leaf = { owner: Element; boxes: Box[]; what: string };
  const SLACK = 1;
  const OVERLAP = 2;
  const BREAKS = new Set(["-", "/", "\\", "–", "—", "_"]);

  const far: Box = { left: -1e6, top: -1e6, right: 1e6, bottom: 1e6 };
  const boxOf = (rect: DOMRect): Box => ({ left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom });
  const meet = (a: Box, b: Box): Box => ({
    left: Math.max(a.left, b.left),
    top: Math.max(a.top, b.top),
    right: Math.min(a.right, b.right),
    bottom: Math.min(a.bottom, b.bottom),
  });
  const empty = (b: Box) => b.right - b.left <= SLACK || b.bottom - b.top <= SLACK;
  /** The box inside the element's borders, where its overflow is clipped. */
  const paddingBox = (element: Element): Box => {
    const rect = element.getBoundingClientRect();
    const left = rect.left + element.clientLeft;
    const top = rect.top + element.clientTop;
    return { left, top, right: left + element.clientWidth, bottom: top + element.clientHeight };
  };
  const describe = (element: Element) => {
    const name = typeof element.className === "string" && element.className ? `.${element.className.trim().split(/\s+/)[0]}` : "";
    const label = element.getAttribute("aria-label") ?? element.getAttribute("data-testid") ?? "";
    const text = (element.textContent ?? "").replace(/\s+/g, " ").trim().slice(0, 40);
    return `${element.tagName.toLowerCase()}${name}${label ? `[${label}]` : ""} "${text}"`;
  };
  const scrolls = (overflow: string) => overflow === "auto" || overflow === "scroll";
  const isControl = (element: Element) =>
    element.matches('button, select, textarea, input:not([type="hidden"]), a[href], summary, [role="button"], [role="tab"], [role="checkbox"], [role="radio"], [role="switch"], [role="menuitem"], [role="option"]');
  const seen = (element: Element) =>
    element.checkVisibility({ visibilityProperty: true, opacityProperty: true, checkVisibilityCSS: true, checkOpacity: true } as CheckVisibilityOptions);

  const problems: string[] = [];
  const report = (line: string) => {
    if (!problems.includes(line)) problems.push(line);
  };

  /**
   * Follows a box out through the clipping boxes around it, innermost first, and answers what
   * first cuts it (with the axis), or null when it is drawn whole. A cut by a scroller is not a
   * fault: the rest is a scroll away.
   */
  const firstCut = (box: Box, clippers: Clipper[]): { by: Clipper; axis: "x" | "y" } | null => {
    for (let index = clippers.length - 1; index >= 0; index -= 1) {
      const clipper = clippers[index];
      const clipsX = clipper.x !== "visible";
      const clipsY = clipper.y !== "visible";
      if (clipsX && (box.left < clipper.box.left - SLACK || box.right > clipper.box.right + SLACK)) return { by: clipper, axis: "x" };
      if (clipsY && (box.top < clipper.box.top - SLACK || box.bottom > clipper.box.bottom + SLACK)) return { by: clipper, axis: "y" };
    }
    return null;
  };

  /** A text cut horizontally must end in the clipping box's ellipsis, its whole text in a tooltip. */
  const checkTextCut = (box: Box, clippers: Clipper[], text: Text) => {
    const cut = firstCut(box, clippers);
    if (!cut) return;
    const overflow = cut.axis === "x" ? cut.by.x : cut.by.y;
    if (scrolls(overflow)) return;
    const style = getComputedStyle(cut.by.element);
    const owner = text.parentElement!;
    const words = `"${(text.textContent ?? "").trim().slice(0, 40)}"`;
    if (cut.axis === "x" && style.textOverflow === "ellipsis") {
      if (!owner.closest("[title]")?.getAttribute("title")) report(`reticências sem o texto inteiro num title: ${words} em ${describe(cut.by.element)}`);
      return;
    }
    if (cut.axis === "y" && style.getPropertyValue("-webkit-line-clamp") !== "none" && style.getPropertyValue("-webkit-line-clamp") !== "") return;
    report(`texto cortado sem reticências: ${words} em ${describe(cut.by.element)}`);
  };

  /** Words of a text node laid out on more than one line, where the line change is not after a hyphen or slash. */
  const brokenWords = (text: Text): string[] => {
    const broken: string[] = [];
    const range = document.createRange();
    const content = text.textContent ?? "";
    const lineOf = (start: number, end: number) => {
      range.setStart(text, start);
      range.setEnd(text, end);
      const rects = Array.from(range.getClientRects()).filter((rect) => rect.width > 0);
      return rects.length > 0 ? Math.round(rects[0].top) : null;
    };
    for (const match of content.matchAll(/\S+/g)) {
      const start = match.index;
      const end = start + match[0].length;
      range.setStart(text, start);
      range.setEnd(text, end);
      const tops = new Set(Array.from(range.getClientRects(), (rect) => Math.round(rect.top)));
      if (tops.size <= 1) continue;
      let previous = lineOf(start, start + 1);
      for (let index = start + 1; index < end; index += 1) {
        const line = lineOf(index, index + 1);
        if (line !== null && previous !== null && line !== previous && !BREAKS.has(content[index - 1])) {
          broken.push(match[0]);
          break;
        }
        if (line !== null) previous = line;
      }
    }
    return broken;
  };

  const textNodes = (element: Element): Text[] =>
    Array.from(element.childNodes).filter((node): node is Text => node.nodeType === Node.TEXT_NODE && (node.textContent ?? "").trim() !== "");

  if (options.wordsOnly) return roots.flatMap((root) => textNodes(root).flatMap(brokenWords));

  const leaves: Leaf[] = [];
  for (const root of roots) {
    const rootBox = boxOf(root.getBoundingClientRect());
    /**
     * Visits an element with the clipping boxes around it (inside the root) and what of the page
     * they leave drawn; collects the text and controls drawn, and reports what lies past the
     * root's sides, what scrolls sideways and what is cut.
     */
    const visit = (element: Element, clippers: Clipper[], clip: Box, insideControl: boolean) => {
      if (element.matches(options.editors)) return;
      const style = getComputedStyle(element);
      if (style.display === "none") return;
      const box = boxOf(element.getBoundingClientRect());
      const drawn = meet(box, clip);
      const visible = style.display !== "contents" && !empty(drawn) && seen(element);
      if (visible && (drawn.left < rootBox.left - SLACK || drawn.right > rootBox.right + SLACK)) report(`passa da borda: ${describe(element)}`);
      if (scrolls(style.overflowX) && element.scrollWidth > element.clientWidth + SLACK) report(`rola para o lado: ${describe(element)}`);
      const control = !insideControl && isControl(element);
      if (control && visible) {
        leaves.push({ owner: element, boxes: [drawn], what: describe(element) });
        const cut = firstCut(box, clippers);
        if (cut && !scrolls(cut.axis === "x" ? cut.by.x : cut.by.y)) report(`controle cortado: ${describe(element)} em ${describe(cut.by.element)}`);
      }
      const clipping = style.display !== "contents" && (style.overflowX !== "visible" || style.overflowY !== "visible");
      const inner = clipping ? [...clippers, { element, box: paddingBox(element), x: style.overflowX, y: style.overflowY }] : clippers;
      const innerClip = clipping ? meet(clip, paddingBox(element)) : clip;
      if (style.visibility !== "hidden") {
        for (const text of textNodes(element)) {
          const range = document.createRange();
          range.selectNodeContents(text);
          const rects = Array.from(range.getClientRects(), boxOf).filter((rect) => !empty(rect));
          const shown = rects.map((rect) => meet(rect, innerClip)).filter((rect) => !empty(rect));
          if (shown.length === 0 || !seen(element)) continue;
          // A control's own text is drawn inside it: the control stands for both. A decorative mark
          // that takes no clicks (a select's chevron) lies over its control on purpose.
          const decoration = style.pointerEvents === "none" && element.closest('[aria-hidden="true"]') !== null;
          if (!insideControl && !control && !decoration) leaves.push({ owner: element, boxes: shown, what: `"${(text.textContent ?? "").trim().slice(0, 40)}"` });
          for (const rect of rects) checkTextCut(rect, inner, text);
          for (const word of brokenWords(text)) report(`palavra partida entre linhas: "${word}" em ${describe(element)}`);
        }
      }
      for (const child of element.children) visit(child, inner, innerClip, insideControl || control);
    };
    visit(root, [], far, false);
  }

  for (let i = 0; i < leaves.length; i += 1) {
    for (let j = i + 1; j < leaves.length; j += 1) {
      const [a, b] = [leaves[i], leaves[j]];
      if (a.owner.contains(b.owner) || b.owner.contains(a.owner)) continue;
      const clash = a.boxes.some((one) =>
        b.boxes.some((other) => {
          const common = meet(one, other);
          return common.right - common.left > OVERLAP && common.bottom - common.top > OVERLAP;
        }),
      );
      if (clash) report(`sobrepostos: ${a.what} e ${b.what}`);
    }
  }

  const page = document.scrollingElement ?? document.documentElement;
  if (page.scrollWidth > page.clientWidth + SLACK) report("a janela rola para o lado");
  return problems;
}
