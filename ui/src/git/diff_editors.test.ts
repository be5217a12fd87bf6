import { afterEach, describe, expect, it } from "vitest";
import { mountDiff, type DiffEditors } from "./diff_editors";

const numbered = (count: number, change: (index: number) => string | null) =>
  Array.from({ length: count }, (_, index) => `${change(index) ?? `linha ${index}`}\n`).join("");

let mounted: DiffEditors | null = null;
afterEach(() => {
  mounted?.destroy();
  mounted = null;
  document.body.replaceChildren();
});

describe("side-by-side diff editors", () => {
  it("each scroll themselves and the other follows to the same height, whichever the user scrolls", () => {
    const parent = document.body.appendChild(document.createElement("div"));
    const before = numbered(200, () => null);
    const after = numbered(200, (index) => (index % 10 === 3 ? `mudou ${index}` : null));
    mounted = mountDiff(parent, before, after, "", "side-by-side", () => {});
    const [left, right] = Array.from(parent.querySelectorAll<HTMLElement>(".cm-scroller"));
    expect(left).not.toBe(right);
    for (const [leader, follower, top] of [
      [left, right, 120],
      [right, left, 45],
    ] as const) {
      leader.scrollTop = top;
      leader.dispatchEvent(new Event("scroll"));
      expect(follower.scrollTop).toBe(top);
    }
  });
});

describe("diff editor marks", () => {
  // Line 2 changes in part, lines 4-5 are replaced by a line with nothing in common with them.
  const before = "um\ndois tres\nquatro\ncinco\nseis\nsete\n";
  const after = "um\ndois 3\nquatro\nxyz\nsete\n";

  it.each([
    ["side-by-side", 0, "del.cm-diffRemovedText", "cm-diffRemovedChange", "cm-diffRemovedGutter", ["2", "4", "5"]],
    ["side-by-side", 1, "ins.cm-diffAddedText", "cm-diffAddedChange", "cm-diffAddedGutter", ["2", "4"]],
  ] as const)("%s editor %i: changed text inside its span, a span changed whole as one element, the bar beside the numbers", (layout, index, span, change, bar, barred) => {
    const parent = document.body.appendChild(document.createElement("div"));
    mounted = mountDiff(parent, before, after, "", layout, () => {});
    const editor = parent.querySelectorAll(".cm-editor")[index];
    const spans = Array.from(editor.querySelectorAll<HTMLElement>(span));
    const whole = spans.filter((element) => element.classList.contains(change));
    const partial = spans.filter((element) => !element.classList.contains(change));
    // The partly changed line keeps the span with the change nested in it; each wholly changed line is one element.
    expect(partial.map((element) => element.querySelector(`.${change}`)?.textContent)).toEqual([index === 0 ? "tres" : "3"]);
    expect(whole.map((element) => [element.textContent, element.querySelector(`.${change}`)])).toEqual(
      (index === 0 ? ["cinco", "seis"] : ["xyz"]).map((text) => [text, null]),
    );
    const numbers = Array.from(editor.querySelectorAll<HTMLElement>(".cm-lineNumbers .cm-gutterElement"));
    expect(numbers.filter((element) => element.classList.contains(bar)).map((element) => element.textContent)).toEqual(barred);
  });
});
