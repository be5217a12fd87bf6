import { Chunk } from "@codemirror/merge";
import { Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { LINE_ADDED, LINE_CONTEXT, LINE_FILLER, LINE_REMOVED, splitLayout, unifiedLayout, type DiffSide } from "./diff_layout";
import { diffTexts } from "./diff_texts";

const chunksOf = (before: string, after: string) => Chunk.build(Text.of(before.split("\n")), Text.of(after.split("\n")));
const layoutOf = (before: string, after: string) => unifiedLayout(diffTexts(before, after), chunksOf(before, after));

/** A side's lines marked " " unchanged, "-" removed, "+" added, "~" filler. */
const MARKS: Record<number, string> = { [LINE_REMOVED]: "-", [LINE_ADDED]: "+", [LINE_FILLER]: "~" };
const markedSide = ({ lines, kinds }: DiffSide) => lines.map((line, index) => (MARKS[kinds[index]] ?? " ") + line);
const marked = (before: string, after: string) => markedSide(layoutOf(before, after));
/** Each line's number in its own text, 0 for none. */
const numbersOf = (side: DiffSide) => Array.from(side.kinds, (_, index) => side.numberOf(index + 1));

const crlf = (...lines: string[]) => lines.map((line) => `${line}\r\n`).join("");
const numbered = (count: number, change: (index: number) => string | null) =>
  Array.from({ length: count }, (_, index) => `${change(index) ?? `linha ${index}`}\n`).join("");

const scattered = { before: numbered(40, () => null), after: numbered(40, (index) => (index % 10 === 3 ? `mudou ${index}` : null)) };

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

/** The spans' text in the shown document is the chunk's text of that side, without its last line feed. */
function expectSpansPointAtTheirText(side: DiffSide, before: string, after: string) {
  const text = side.lines.join("\n");
  for (const { chunk, spans } of side.blocks) {
    for (const span of spans) {
      const [source, from, to] = span.text === "a" ? [before, chunk.fromA, chunk.toA] : [after, chunk.fromB, chunk.toB];
      expect(text.slice(span.from, span.to)).toBe(source.slice(from, to).replace(/\n$/, ""));
      for (const change of (chunk as Chunk).changes) {
        const [start, end] = span.text === "a" ? [change.fromA, change.toA] : [change.fromB, change.toB];
        expect(text.slice(span.from + start, Math.min(span.from + end, span.to))).toBe(source.slice(from + start, from + end).replace(/\n$/, ""));
      }
    }
  }
}

/** The runs cover exactly the lines unchanged on every given side. */
function expectRunsAreTheUnchangedLines(runs: [number, number][], ...sides: DiffSide[]) {
  const inRun = new Array<boolean>(sides[0].kinds.length).fill(false);
  for (const [first, last] of runs) for (let line = first; line <= last; line += 1) inRun[line - 1] = true;
  expect(inRun).toEqual(Array.from(sides[0].kinds, (_, index) => sides.every((side) => side.kinds[index] === LINE_CONTEXT)));
}

/** Every unchanged line's offsets, as the side gives them, are the line's in the shown document; any other line has none. */
function expectContextLinesMatchTheDocument(side: DiffSide) {
  const doc = Text.of([...side.lines]);
  for (let line = 1; line <= doc.lines; line += 1) {
    const { from, to } = doc.line(line);
    expect(side.contextLine(line)).toEqual(side.kinds[line - 1] === LINE_CONTEXT ? { from, to } : null);
  }
}

describe("unified layout", () => {
  it.each(cases)("$name", ({ before, after, expected }) => {
    expect(marked(before, after)).toEqual(expected);
  });

  it.each([...cases, { name: "scattered edits", ...scattered }])(
    "$name: every after line once, numbered, and the blocks' offsets point at their text",
    ({ before, after }) => {
      const layout = layoutOf(before, after);
      const kept = layout.lines.filter((_, index) => layout.kinds[index] !== LINE_REMOVED);
      expect(kept).toEqual(after.split("\n"));
      expect(numbersOf(layout).filter((_, index) => layout.kinds[index] !== LINE_REMOVED)).toEqual(kept.map((_, index) => index + 1));
      expect(numbersOf(layout).filter((number, index) => layout.kinds[index] === LINE_REMOVED && number !== 0)).toEqual([]);
      expectSpansPointAtTheirText(layout, before, after);
      expectRunsAreTheUnchangedLines(layout.contextRuns, layout);
      expectContextLinesMatchTheDocument(layout);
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

describe("side-by-side layout", () => {
  it.each([
    { name: "a changed line", before: "a\nb\nc\n", after: "a\nB\nc\n", a: [" a", "-b", " c", " "], b: [" a", "+B", " c", " "] },
    { name: "more lines added than removed", before: "a\nb\n", after: "a\nX\nY\n", a: [" a", "-b", "~", " "], b: [" a", "+X", "+Y", " "] },
    { name: "a pure deletion", before: "a\nb\nc\n", after: "a\nc\n", a: [" a", "-b", " c", " "], b: [" a", "~", " c", " "] },
    { name: "CRLF lines keep their CR", before: crlf("a", "b"), after: crlf("a", "X"), a: [" a\r", "-b\r", " "], b: [" a\r", "+X\r", " "] },
  ])("$name", ({ before, after, a, b }) => {
    const split = splitLayout(diffTexts(before, after), chunksOf(before, after));
    expect(markedSide(split.a)).toEqual(a);
    expect(markedSide(split.b)).toEqual(b);
  });

  it.each([...cases, { name: "scattered edits", ...scattered }])("$name: both sides keep their text, aligned, with the blocks on the same lines", ({ before, after }) => {
    const { a, b } = splitLayout(diffTexts(before, after), chunksOf(before, after));
    expect(a.lines.length).toBe(b.lines.length);
    expect(a.lines.filter((_, index) => a.kinds[index] !== LINE_FILLER)).toEqual(before.split("\n"));
    expect(b.lines.filter((_, index) => b.kinds[index] !== LINE_FILLER)).toEqual(after.split("\n"));
    for (const [side, text] of [
      [a, before],
      [b, after],
    ] as const) {
      expect(numbersOf(side).filter((_, index) => side.kinds[index] !== LINE_FILLER)).toEqual(text.split("\n").map((_, index) => index + 1));
      expect(numbersOf(side).filter((number, index) => side.kinds[index] === LINE_FILLER && number !== 0)).toEqual([]);
    }
    expect(a.blocks.map(({ firstLine, lastLine }) => [firstLine, lastLine])).toEqual(b.blocks.map(({ firstLine, lastLine }) => [firstLine, lastLine]));
    expect(a.contextRuns).toEqual(b.contextRuns);
    expectRunsAreTheUnchangedLines(a.contextRuns, a, b);
    expectSpansPointAtTheirText(a, before, after);
    expectSpansPointAtTheirText(b, before, after);
    expectContextLinesMatchTheDocument(a);
    expectContextLinesMatchTheDocument(b);
  });
});
