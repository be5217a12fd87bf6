import { describe, expect, it } from "vitest";
import { pieceStarts, textHead } from "./long_text";

const pieces = (text: string, size: number) => {
  const starts = pieceStarts(text, size);
  return starts.map((start, index) => text.slice(start, starts[index + 1] ?? text.length));
};

describe("long text", () => {
  it.each([
    { name: "a shorter text whole", text: "abc", units: 5, head: "abc" },
    { name: "a longer text cut", text: "abcdef", units: 4, head: "abcd" },
    { name: "a cut inside a character moved before it", text: "ab😀cd", units: 3, head: "ab" },
    { name: "a cut after a character kept", text: "ab😀cd", units: 4, head: "ab😀" },
  ])("head: $name", ({ text, units, head }) => {
    expect(textHead(text, units)).toBe(head);
  });

  it.each([
    { name: "an empty text is one empty piece", text: "", size: 4, pieces: [""] },
    { name: "a text without breaks in pieces of the size", text: "abcdefghij", size: 4, pieces: ["abcd", "efgh", "ij"] },
    { name: "a break in a stretch's second half ends its piece", text: "abc\ndefgh\nij", size: 6, pieces: ["abc\n", "defgh\n", "ij"] },
    { name: "a break in a stretch's first half does not", text: "a\nbcdefgh", size: 6, pieces: ["a\nbcde", "fgh"] },
    { name: "a character is never split between pieces", text: "abc😀defg", size: 4, pieces: ["abc", "😀de", "fg"] },
  ])("pieces: $name", ({ text, size, pieces: expected }) => {
    expect(pieces(text, size)).toEqual(expected);
  });

  it("cuts 16 MiB without breaks into pieces that join back to the text", () => {
    const text = "x".repeat(16 * 1024 * 1024);
    const starts = pieceStarts(text, 4096);
    expect(starts).toHaveLength(4096);
    expect(starts.every((start, index) => start === index * 4096)).toBe(true);
  });
});
