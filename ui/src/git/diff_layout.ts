// The documents the diff editors show. Unified: the after text's lines with each change block's
// removed lines just above its added lines. Side by side: the before and the after text, each
// padded with filler lines so that both have the same lines at the same height, with no spacer to
// measure. Each editor then draws removed, added and filler lines like any other line, only those
// in view, however many the diff holds. Lines split at LF only, so a CR stays content; every line
// of a side's text appears once, in order.
import { lineOf, lineStarts } from "./hunks";

/** A change block as character ranges in the two texts. */
export interface LayoutChunk {
  readonly fromA: number;
  readonly toA: number;
  readonly fromB: number;
  readonly toB: number;
}

/** A character-level change inside a block, relative to the block's start. */
export interface LayoutChange {
  readonly fromA: number;
  readonly toA: number;
  readonly fromB: number;
  readonly toB: number;
}

export const LINE_CONTEXT = 0;
export const LINE_REMOVED = 1;
export const LINE_ADDED = 2;
export const LINE_FILLER = 3;

/** A block's removed (text "a") or added (text "b") lines in a shown document: [from, to) without the last line feed. */
export interface BlockSpan {
  text: "a" | "b";
  from: number;
  to: number;
}

export interface LayoutBlock {
  chunk: LayoutChunk;
  /** The block's first and last line in the shown document (1-based). */
  firstLine: number;
  lastLine: number;
  spans: BlockSpan[];
}

/** One editor's document: its lines, what each line is, and where the change blocks are. */
export interface DiffSide {
  lines: string[];
  /** Per line (index = line number - 1): LINE_CONTEXT, LINE_REMOVED, LINE_ADDED or LINE_FILLER. */
  kinds: Uint8Array;
  /** Per line: its line number in its own text, 0 for none (a removed line of the unified view, a filler). */
  numbers: Int32Array;
  /** Runs of unchanged lines as [first, last] line numbers, in order. */
  contextRuns: [number, number][];
  blocks: LayoutBlock[];
}

interface ChunkLines {
  chunk: LayoutChunk;
  a: [number, number];
  b: [number, number];
}

/** The [first, end) line indexes of the character range [from, to) that starts a line. */
function lineSpan(starts: number[], count: number, from: number, to: number): [number, number] {
  const first = lineOf(starts, from);
  return [first, to > from ? Math.min(lineOf(starts, to - 1) + 1, count) : first];
}

function chunkLines(before: string, after: string, chunks: readonly LayoutChunk[]): ChunkLines[] {
  const startsA = lineStarts(before);
  const startsB = lineStarts(after);
  const countA = startsA.length;
  const countB = startsB.length;
  return chunks.map((chunk) => ({ chunk, a: lineSpan(startsA, countA, chunk.fromA, chunk.toA), b: lineSpan(startsB, countB, chunk.fromB, chunk.toB) }));
}

/** Builds one side's document line by line. */
class SideBuilder {
  private readonly lines: string[] = [];
  private readonly kinds: number[] = [];
  private readonly numbers: number[] = [];
  private readonly offsets: number[] = [0];
  private readonly contextRuns: [number, number][] = [];
  readonly blocks: LayoutBlock[] = [];

  get lineCount(): number {
    return this.lines.length;
  }

  put(text: string, kind: number, number: number): void {
    this.lines.push(text);
    this.kinds.push(kind);
    this.numbers.push(number);
    this.offsets.push(this.offsets[this.offsets.length - 1] + text.length + 1);
    if (kind === LINE_CONTEXT) {
      const line = this.lines.length;
      const last = this.contextRuns[this.contextRuns.length - 1];
      if (last && last[1] === line - 1) last[1] = line;
      else this.contextRuns.push([line, line]);
    }
  }

  /** Copies lines [from, to) of `source` (numbered from 1) as `kind`. */
  copy(source: string[], from: number, to: number, kind: number): void {
    for (let index = from; index < to; index += 1) this.put(source[index], kind, index + 1);
  }

  fill(upTo: number): void {
    while (this.lines.length < upTo) this.put("", LINE_FILLER, 0);
  }

  /** The span of lines [first, end) (0-based) of this document, without the last one's line feed. */
  span(text: "a" | "b", first: number, end: number): BlockSpan {
    return { text, from: this.offsets[first], to: end > first ? this.offsets[end] - 1 : this.offsets[first] };
  }

  finish(): DiffSide {
    return { lines: this.lines, kinds: Uint8Array.from(this.kinds), numbers: Int32Array.from(this.numbers), contextRuns: this.contextRuns, blocks: this.blocks };
  }
}

/** The unified document of `before` → `after` for `chunks`: in order and line-aligned, as the diff editors compute them. */
export function unifiedLayout(before: string, after: string, chunks: readonly LayoutChunk[]): DiffSide {
  const linesA = before.split("\n");
  const linesB = after.split("\n");
  const side = new SideBuilder();
  let nextB = 0;
  for (const { chunk, a, b } of chunkLines(before, after, chunks)) {
    side.copy(linesB, nextB, b[0], LINE_CONTEXT);
    const first = side.lineCount;
    for (let index = a[0]; index < a[1]; index += 1) side.put(linesA[index], LINE_REMOVED, 0);
    const added = side.lineCount;
    side.copy(linesB, b[0], b[1], LINE_ADDED);
    nextB = b[1];
    const end = side.lineCount;
    side.blocks.push({ chunk, firstLine: first + 1, lastLine: Math.max(end, first + 1), spans: [side.span("a", first, added), side.span("b", added, end)] });
  }
  side.copy(linesB, nextB, linesB.length, LINE_CONTEXT);
  return side.finish();
}

/** The two side-by-side documents of `before` → `after` for `chunks`, with the same number of lines, each line beside its counterpart. */
export function splitLayout(before: string, after: string, chunks: readonly LayoutChunk[]): { a: DiffSide; b: DiffSide } {
  const linesA = before.split("\n");
  const linesB = after.split("\n");
  const left = new SideBuilder();
  const right = new SideBuilder();
  let nextA = 0;
  let nextB = 0;
  const pair = (toA: number, toB: number, kindA: number, kindB: number) => {
    left.copy(linesA, nextA, toA, kindA);
    right.copy(linesB, nextB, toB, kindB);
    const height = Math.max(left.lineCount, right.lineCount);
    left.fill(height);
    right.fill(height);
    nextA = toA;
    nextB = toB;
  };
  for (const { chunk, a, b } of chunkLines(before, after, chunks)) {
    pair(a[0], b[0], LINE_CONTEXT, LINE_CONTEXT);
    const first = left.lineCount;
    pair(a[1], b[1], LINE_REMOVED, LINE_ADDED);
    const end = left.lineCount;
    const lines = { firstLine: first + 1, lastLine: Math.max(end, first + 1) };
    left.blocks.push({ chunk, ...lines, spans: [left.span("a", first, first + a[1] - a[0])] });
    right.blocks.push({ chunk, ...lines, spans: [right.span("b", first, first + b[1] - b[0])] });
  }
  pair(linesA.length, linesB.length, LINE_CONTEXT, LINE_CONTEXT);
  const [a, b] = [left.finish(), right.finish()];
  // Both editors collapse the same lines, or they would drift apart: only lines unchanged on both sides.
  a.contextRuns = b.contextRuns = commonRuns(a.kinds, b.kinds);
  return { a, b };
}

function commonRuns(kindsA: Uint8Array, kindsB: Uint8Array): [number, number][] {
  const runs: [number, number][] = [];
  for (let index = 0; index < kindsA.length; index += 1) {
    if (kindsA[index] !== LINE_CONTEXT || kindsB[index] !== LINE_CONTEXT) continue;
    const last = runs[runs.length - 1];
    if (last && last[1] === index) last[1] = index + 1;
    else runs.push([index + 1, index + 1]);
  }
  return runs;
}
