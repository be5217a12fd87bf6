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
