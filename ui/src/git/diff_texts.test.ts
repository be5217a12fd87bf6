import { describe, expect, it } from "vitest";
import { diffTexts, LineFinder } from "./diff_texts";
import { lineOf } from "./hunks";

describe("LineFinder", () => {
  const text = "a\n\nlonger line\nx\n\n\nlast without LF";
  const { startsA } = diffTexts(text, "");
  const offsets = Array.from({ length: text.length + 1 }, (_, offset) => offset);

  it.each([
    ["increasing", offsets],
    ["decreasing", [...offsets].reverse()],
    ["back and forth", offsets.map((_, index) => (index * 7) % offsets.length)],
  ])("finds the same line as a search of the whole text, offsets %s", (_order, asked) => {
    const finder = new LineFinder(startsA);
    expect(asked.map((offset) => finder.lineOf(offset))).toEqual(asked.map((offset) => lineOf(startsA, offset)));
  });
});
