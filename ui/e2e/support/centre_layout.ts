// The layout check the browser tests run on a region of the window (the centre, by default): what
// of it is drawn badly, as readable lines, none when the layout holds together. It looks for
// - text or controls drawn over other text or controls;
// - anything that scrolls sideways (outside code and diff editors), the document included;
// - anything drawn past the region's left or right edge;
// - text or controls drawn past the border of a box that draws one (a card), and text that the
//   point at its middle shows belongs to something else drawn over it;
// - a control's label drawn past the room inside its padding (a label wrapped onto more lines than
//   its button's height holds, or wider than the button);
// - text cut by a box that hides its overflow, where that box shows no ellipsis (or shows one with
//   no tooltip), and controls cut the same way;
// - a word broken across two lines anywhere but after a hyphen or a slash.
// What a scroller hides is simply out of view; code and diff editors lay out their own text.
// It runs the same in Chromium (through Playwright) and in WebKitGTK (through the UiDriver).
import type { Locator, Page } from "playwright-core";
import type { UiDriver } from "./driver/ui_driver";

/** Where code and diff editors, and the terminal, draw: their insides are their own business. */
const EDITORS = ".cm-editor, .cm-mergeView, .git-diff-editors, .unified-diff, .xterm";

/** The window's centre: the current mode's screen. */
export const CENTRE = 'section[data-layout-panel="center"]';

export function centreOf(page: Page): Locator {
  return page.locator(CENTRE);
}

/** The problems of the region's layout (the centre when no region is given), each as one readable line. */
export function centreLayoutProblems(page: Page, region: Locator = centreOf(page)): Promise<string[]> {
  return region.evaluateAll(inspectLayout, { editors: EDITORS, wordsOnly: false });
}

/** The problems of the layout of each element matching `css`, in whichever engine the driver drives. */
export function layoutProblems(ui: UiDriver, css: string): Promise<string[]> {
  return ui.evaluate(inspectLayout, css, { editors: EDITORS, wordsOnly: false });
}

/**
 * The problems of the region `css` screenful by screenful from its top, each line naming its
 * screenful, with a screenshot `name-N` of each. A screenful still settling gets a few seconds to
 * hold together.
 */
export async function layoutProblemsByScreenful(ui: UiDriver, css: string, name: string): Promise<string[]> {
  await ui.evaluate(scrollToStartInPage, css);
  const problems: string[] = [];
  for (let screenful = 1; ; screenful += 1) {
    await ui.screenshot(`${name}-${screenful}`);
    let found = await layoutProblems(ui, css);
    for (const deadline = Date.now() + 3_000; found.length > 0 && Date.now() < deadline; found = await layoutProblems(ui, css)) {
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    problems.push(...found.map((problem) => `${name}, tela ${screenful}: ${problem}`));
    if (!(await ui.evaluate(nextScreenfulInPage, css))) return problems;
  }
}

/** Scrolls everything inside the first element matching `css` back to its start. */
function scrollToStartInPage(css: string) {
  document.querySelector(css)?.querySelectorAll("*").forEach((inner) => inner.scrollTo(0, 0));
}

/**
 * Scrolls the outermost vertical scroller with more to show in the first element matching `css`
 * (itself included) to its next screenful; answers false once it shows its end (or nothing scrolls).
 */
function nextScreenfulInPage(css: string) {
  const region = document.querySelector(css);
  if (!region) return false;
  const scroller = [region, ...region.querySelectorAll("*")].find(
    (inner) => ["auto", "scroll"].includes(getComputedStyle(inner).overflowY) && inner.scrollHeight > inner.clientHeight + 1,
  );
  if (!scroller || scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1) return false;
  scroller.scrollTop += scroller.clientHeight - 40;
  return true;
}

/** The words of the elements' text that are broken across two lines (not after a hyphen or slash). */
export function wordsBrokenAcrossLines(elements: Locator): Promise<string[]> {
  return elements.evaluateAll(inspectLayout, { editors: EDITORS, wordsOnly: true });
}

/**
 * Runs in the page, over each root element (or each element matching a CSS selector). Kept as one
 * self-contained function because the browser receives it as text.
 */
function inspectLayout(rootsOrCss: Element[] | string, options: { editors: string; wordsOnly: boolean }): string[] {
  type Box = { left: number; top: number; right: number; bottom: number };
  type Clipper = { element: Element; box: Box; x: string; y: string };
  /** A box that draws a border on some side: what is inside stays inside that side. */
  type Frame = { element: Element; box: Box; sides: Array<keyof Box> };
  /** The room inside a control's padding, where its label is drawn. */
  type Room = { control: Element; box: Box };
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
  const px = (value: string) => parseFloat(value) || 0;
  /** The room inside the element's padding, where its content is meant to be drawn. */
  const contentBox = (element: Element, style: CSSStyleDeclaration): Box => {
    const box = paddingBox(element);
    return {
      left: box.left + px(style.paddingLeft),
      top: box.top + px(style.paddingTop),
      right: box.right - px(style.paddingRight),
      bottom: box.bottom - px(style.paddingBottom),
    };
  };
  const SIDES = ["left", "top", "right", "bottom"] as const;
  const BORDER_WIDTH = { left: "borderLeftWidth", top: "borderTopWidth", right: "borderRightWidth", bottom: "borderBottomWidth" } as const;
  const BORDER_STYLE = { left: "borderLeftStyle", top: "borderTopStyle", right: "borderRightStyle", bottom: "borderBottomStyle" } as const;
  /** The element as a frame (the sides on which it draws a border), or null when it draws none or flows inline. */
  const frameOf = (element: Element, style: CSSStyleDeclaration): Frame | null => {
    if (style.display === "inline" || style.display === "contents") return null;
    const sides = SIDES.filter((side) => px(style[BORDER_WIDTH[side]]) > 0 && !["none", "hidden"].includes(style[BORDER_STYLE[side]]));
    return sides.length > 0 ? { element, box: paddingBox(element), sides } : null;
  };
  /** Whether a box goes past the side's edge of another (with a pixel's slack). */
  const past = (inner: Box, outer: Box, side: keyof Box) =>
    side === "left" || side === "top" ? inner[side] < outer[side] - SLACK : inner[side] > outer[side] + SLACK;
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

  const roots = typeof rootsOrCss === "string" ? Array.from(document.querySelectorAll(rootsOrCss)) : rootsOrCss;
  if (options.wordsOnly) return roots.flatMap((root) => textNodes(root).flatMap(brokenWords));

  /** The nearest box around the element that sticks in place while the content scrolls, or null. */
  const stuckBox = (element: Element): Element | null => {
    for (let box: Element | null = element; box; box = box.parentElement) {
      if (["sticky", "fixed"].includes(getComputedStyle(box).position)) return box;
    }
    return null;
  };
  /** Whether `over` is drawn over `under` by a bar that sticks while the content under it scrolls, as it is meant to. */
  const stuckOver = (over: Element, under: Element) => {
    const bar = stuckBox(over);
    return bar !== null && !bar.contains(under);
  };
  /** Reports the frames whose border the box goes past. */
  const checkInsideFrames = (box: Box, frames: Frame[], what: string) => {
    for (const frame of frames) {
      if (frame.sides.some((side) => past(box, frame.box, side))) report(`passa da borda de ${describe(frame.element)}: ${what}`);
    }
  };
  /**
   * Reports text or a control that something else is drawn over: what the page shows at the
   * middle of its box belongs neither to it nor around it. Things that take no clicks are passed
   * through by the hit test, so they are not judged.
   */
  const checkOnTop = (box: Box, owner: Element, what: string) => {
    const x = (box.left + box.right) / 2;
    const y = (box.top + box.bottom) / 2;
    if (x < 0 || y < 0 || x >= window.innerWidth || y >= window.innerHeight) return;
    const hit = document.elementFromPoint(x, y);
    if (!hit || hit === owner || owner.contains(hit) || hit.contains(owner) || stuckOver(hit, owner)) return;
    report(`encoberto: ${what} por ${describe(hit)}`);
  };

  const leaves: Leaf[] = [];
  for (const root of roots) {
    const rootBox = boxOf(root.getBoundingClientRect());
    /**
     * Visits an element with the clipping boxes and the frames around it (inside the root), what
     * of the page the clipping boxes leave drawn, and the room inside the padding of the control
     * it is in; collects the text and controls drawn, and reports what lies past the root's sides
     * or a frame's border, what scrolls sideways, what is cut and what is drawn over.
     */
    const visit = (element: Element, clippers: Clipper[], frames: Frame[], clip: Box, insideControl: boolean, label: Room | null) => {
      if (element.matches(options.editors)) return;
      const style = getComputedStyle(element);
      if (style.display === "none") return;
      const box = boxOf(element.getBoundingClientRect());
      const drawn = meet(box, clip);
      const visible = style.display !== "contents" && !empty(drawn) && seen(element);
      if (visible && (drawn.left < rootBox.left - SLACK || drawn.right > rootBox.right + SLACK)) report(`passa da borda: ${describe(element)}`);
      if (scrolls(style.overflowX) && element.scrollWidth > element.clientWidth + SLACK) report(`rola para o lado: ${describe(element)}`);
      const control = !insideControl && isControl(element);
      const clicks = style.pointerEvents !== "none";
      if (control && visible) {
        leaves.push({ owner: element, boxes: [drawn], what: describe(element) });
        const cut = firstCut(box, clippers);
        if (cut && !scrolls(cut.axis === "x" ? cut.by.x : cut.by.y)) report(`controle cortado: ${describe(element)} em ${describe(cut.by.element)}`);
        checkInsideFrames(drawn, frames, describe(element));
        if (clicks) checkOnTop(drawn, element, describe(element));
      }
      const clipping = style.display !== "contents" && (style.overflowX !== "visible" || style.overflowY !== "visible");
      const inner = clipping ? [...clippers, { element, box: paddingBox(element), x: style.overflowX, y: style.overflowY }] : clippers;
      const innerClip = clipping ? meet(clip, paddingBox(element)) : clip;
      const frame = frameOf(element, style);
      const innerFrames = frame ? [...frames, frame] : frames;
      // An inline control's lines are its text's own lines: only a control with a box has a room to keep to.
      const innerLabel = control ? (style.display === "inline" ? null : { control: element, box: contentBox(element, style) }) : label;
      if (style.visibility !== "hidden") {
        for (const text of textNodes(element)) {
          const range = document.createRange();
          range.selectNodeContents(text);
          const rects = Array.from(range.getClientRects(), boxOf).filter((rect) => !empty(rect));
          const shown = rects.map((rect) => meet(rect, innerClip)).filter((rect) => !empty(rect));
          if (shown.length === 0 || !seen(element)) continue;
          const words = `"${(text.textContent ?? "").trim().slice(0, 40)}"`;
          // A control's own text is drawn inside it: the control stands for both. A decorative mark
          // that takes no clicks (a select's chevron) lies over its control on purpose.
          const decoration = style.pointerEvents === "none" && element.closest('[aria-hidden="true"]') !== null;
          if (!insideControl && !control && !decoration) {
            leaves.push({ owner: element, boxes: shown, what: words });
            if (clicks) for (const rect of shown) checkOnTop(rect, element, words);
          }
          for (const rect of shown) checkInsideFrames(rect, innerFrames, words);
          for (const rect of rects) {
            checkTextCut(rect, inner, text);
            // Text a clipping box cuts is judged by its ellipsis; text drawn whole keeps to the room inside its control.
            if (innerLabel && !firstCut(rect, inner) && SIDES.some((side) => past(rect, innerLabel.box, side))) {
              report(`rótulo encosta na borda do controle: ${words} em ${describe(innerLabel.control)}`);
            }
          }
          for (const word of brokenWords(text)) report(`palavra partida entre linhas: "${word}" em ${describe(element)}`);
        }
      }
      for (const child of element.children) visit(child, inner, innerFrames, innerClip, insideControl || control, innerLabel);
    };
    visit(root, [], [], far, false, null);
  }

  for (let i = 0; i < leaves.length; i += 1) {
    for (let j = i + 1; j < leaves.length; j += 1) {
      const [a, b] = [leaves[i], leaves[j]];
      if (a.owner.contains(b.owner) || b.owner.contains(a.owner) || stuckOver(a.owner, b.owner) || stuckOver(b.owner, a.owner)) continue;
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
