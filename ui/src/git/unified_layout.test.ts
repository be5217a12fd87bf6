import { Chunk } from "@codemirror/merge";
import { Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { LINE_ADDED, LINE_REMOVED, unifiedLayout } from "./unified_layout";

const chunksOf = (before: string, after: string) => Chunk.build(Text.of(before.split("\n")), Text.of(after.split("\n")));
const layoutOf = (before: string, after: string) => unifiedLayout(before, after, chunksOf(before, after));

/** The layout's lines marked " " unchanged, "-" removed, "+" added. */
const marked = (before: string, after: string) => {
  const { lines, kinds } = layoutOf(before, after);
  return lines.map((line, index) => (kinds[index] === LINE_REMOVED ? "-" : kinds[index] === LINE_ADDED ? "+" : " ") + line);
};

const crlf = (...lines: string[]) => lines.map((line) => `${line}\r\n`).join("");
const numbered = (count: number, change: (index: number) => string | null) =>
  Array.from({ length: count }, (_, index) => `${change(index) ?? `linha ${index}`}\n`).join("");

const cases: { name: string; before: string; after: string; expected: string[] }[] = [
  { name: "a changed line", before: "a\nb\nc\n", after: "a\nB\nc\n", expected: [" a", "-b", "+B", " c", " "] },
  { name: "CRLF lines keep their CR", before: crlf("a", "b", "c"), after: crlf("a", "X", "c"), expected: [" a\r", "-b\r", "+X\r", " c\r", " "] },
  { name: "last line without a line feed", before: "a\nb", after: "a\nc", expected: [" a", "-b", "+c"] },
  { name: "pure insertion at the start", before: "b\n", after: "a\nb\n", expected: ["+a", " b", " "] },
  { name: "pure deletion at the end", before: "a\nb\n", after: "a\n", expected: [" a", "-b", " "] },
  { name: "everything removed", before: "a\n", after: "", expected: ["-a", " "] },
  { name: "everything added", before: "", after: "a\n", expected: ["+a", " "] },
  { name: "both empty", before: "", after: "", expected: [" "] },
];

describe("unified layout", () => {
  it.each(cases)("$name", ({ before, after, expected }) => {
    expect(marked(before, after)).toEqual(expected);
  });

  it.each([...cases, { name: "scattered edits", before: numbered(40, () => null), after: numbered(40, (index) => (index % 10 === 3 ? `mudou ${index}` : null)) }])(
    "$name: every after line once, numbered, and the blocks' offsets point at their text",
    ({ before, after }) => {
      const layout = layoutOf(before, after);
      const kept = layout.lines.filter((_, index) => layout.kinds[index] !== LINE_REMOVED);
      expect(kept).toEqual(after.split("\n"));
      expect(Array.from(layout.afterLines).filter((line) => line > 0)).toEqual(kept.map((_, index) => index + 1));
      const text = layout.lines.join("\n");
      for (const { chunk, removedAt, removedTo, addedAt, addedTo } of layout.blocks) {
        expect(text.slice(removedAt, removedTo)).toBe(before.slice(chunk.fromA, chunk.toA).replace(/\n$/, ""));
        expect(text.slice(addedAt, addedTo)).toBe(after.slice(chunk.fromB, chunk.toB).replace(/\n$/, ""));
        for (const change of chunk.changes) {
          expect(text.slice(removedAt + change.fromA, Math.min(removedAt + change.toA, removedTo))).toBe(before.slice(chunk.fromA + change.fromA, chunk.fromA + change.toA).replace(/\n$/, ""));
          expect(text.slice(addedAt + change.fromB, Math.min(addedAt + change.toB, addedTo))).toBe(after.slice(chunk.fromB + change.fromB, chunk.fromB + change.toB).replace(/\n$/, ""));
        }
      }
    },
  );

  it("gives the unchanged runs and each block's lines", () => {
    const layout = layoutOf(numbered(12, () => null), numbered(12, (index) => (index === 2 || index === 9 ? "outra" : null)));
    expect(layout.contextRuns).toEqual([
      [1, 2],
      [5, 10],
      [13, 15],
    ]);
    expect(layout.blocks.map(({ firstLine, lastLine }) => [firstLine, lastLine])).toEqual([
      [3, 4],
      [11, 12],
    ]);
  });
});
