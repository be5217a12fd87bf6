// The documents the diff editors show. Unified: the after text's lines with each change block's
// removed lines just above its added lines. Side by side: the before and the after text, each
// padded with filler lines so that both have the same lines at the same height, with no spacer to
// measure. Each editor then draws removed, added and filler lines like any other line, only those
// in view, however many the diff holds. Lines split at LF only, so a CR stays content; every line
// of a side's text appears once, in order. The loops over the blocks are index loops: they run
// once per diff, before any of this code is optimised, where a for-of costs an iterator step per block.
import { LineFinder, type DiffTexts } from "./diff_texts";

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
  lines: readonly string[];
  /** Per line (index = line number - 1): LINE_CONTEXT, LINE_REMOVED, LINE_ADDED or LINE_FILLER. */
  kinds: Uint8Array;
  /** Per line: its line number in its own text, 0 for none (a removed line of the unified view, a filler). */
  numbers: Int32Array;
  /** Runs of unchanged lines as [first, last] line numbers, in order. */
  contextRuns: [number, number][];
  blocks: LayoutBlock[];
  /**
   * Where an unchanged line starts and ends in the document (its line feed excluded), read from
   * its text's line starts instead of walking the document; null for any other line.
   */
  contextLine(line: number): { from: number; to: number } | null;
}

interface ChunkLines {
  chunk: LayoutChunk;
  a: [number, number];
  b: [number, number];
}

/** The [first, end) line indexes of the character range [from, to) that starts a line. */
function lineSpan(finder: LineFinder, lineCount: number, from: number, to: number): [number, number] {
  const first = finder.lineOf(from);
  return [first, to > from ? Math.min(finder.lineOf(to - 1) + 1, lineCount) : first];
}

function chunkLines({ startsA, startsB }: DiffTexts, chunks: readonly LayoutChunk[]): ChunkLines[] {
  const findA = new LineFinder(startsA);
  const findB = new LineFinder(startsB);
  return chunks.map((chunk) => ({ chunk, a: lineSpan(findA, startsA.length, chunk.fromA, chunk.toA), b: lineSpan(findB, startsB.length, chunk.fromB, chunk.toB) }));
}

/** A text's lines with their start offsets, as `DiffTexts` holds them. */
interface SourceLines {
  lines: readonly string[];
  starts: Int32Array;
}

/** Lines [sourceFrom, ...) of `source` copied unchanged as lines [firstLine, lastLine] of a document, from offset `from` on. */
interface ContextCopy {
  firstLine: number;
  lastLine: number;
  from: number;
  source: SourceLines;
  sourceFrom: number;
}

/** `DiffSide.contextLine` over a document's unchanged copies, which are in order. */
function contextLineOf(copies: readonly ContextCopy[]): DiffSide["contextLine"] {
  return (line) => {
    const copy = copies[firstBlockFrom(copies, line)];
    if (!copy || copy.firstLine > line) return null;
    const { starts, lines } = copy.source;
    const index = copy.sourceFrom + line - copy.firstLine;
    const from = copy.from + starts[index] - starts[copy.sourceFrom];
    return { from, to: from + lines[index].length };
  };
}

/** Index of the first of `blocks` (in order: change blocks, or stretches of lines) whose lines reach `line` or come after it. */
export function firstBlockFrom(blocks: readonly { lastLine: number }[], line: number): number {
  let low = 0;
  let high = blocks.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (blocks[middle].lastLine < line) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** The offset just past line `index - 1` of `source`, counting a line feed after every line. */
function endOffset({ lines, starts }: SourceLines, index: number): number {
  return index < starts.length ? starts[index] : starts[starts.length - 1] + lines[lines.length - 1].length + 1;
}

/**
 * Builds one side's document, into arrays sized for its `height` lines. A document that is its
 * text's lines exactly, nothing inserted, shares that text's array, and its lines are never read:
 * runs of lines are marked with typed-array fills and their offsets come from the line starts.
 */
class SideBuilder {
  private readonly lines: string[];
  private readonly kinds: Uint8Array;
  private readonly numbers: Int32Array;
  private count = 0;
  /** The offset in the document of the next line. */
  private offset = 0;
  private readonly contextCopies: ContextCopy[] = [];
  readonly blocks: LayoutBlock[] = [];

  constructor(
    height: number,
    private readonly shared: readonly string[] | null = null,
  ) {
    this.lines = shared ? [] : new Array<string>(height);
    this.kinds = new Uint8Array(height);
    this.numbers = new Int32Array(height);
  }

  get lineCount(): number {
    return this.count;
  }

  /** Copies lines [from, to) of `source` as `kind`, each with its number in `source` unless `numbered` is false. */
  copy(source: SourceLines, from: number, to: number, kind: number, numbered = true): void {
    if (to <= from) return;
    const { lines, kinds, numbers, shared, count } = this;
    if (kind === LINE_CONTEXT) this.contextCopies.push({ firstLine: count + 1, lastLine: count + to - from, from: this.offset, source, sourceFrom: from });
    kinds.fill(kind, count, count + to - from);
    if (numbered) for (let index = from; index < to; index += 1) numbers[count + index - from] = index + 1;
    if (!shared) for (let index = from; index < to; index += 1) lines[count + index - from] = source.lines[index];
    this.count = count + to - from;
    this.offset += endOffset(source, to) - source.starts[from];
  }

  fill(upTo: number): void {
    if (upTo <= this.count) return;
    this.kinds.fill(LINE_FILLER, this.count, upTo);
    this.lines.fill("", this.count, upTo);
    this.offset += upTo - this.count;
    this.count = upTo;
  }

  /** Copies lines [from, to) of `source` as `kind` and answers their span in this document, without the last line feed. */
  copySpan(text: "a" | "b", source: SourceLines, from: number, to: number, kind: number, numbered = true): BlockSpan {
    const start = this.offset;
    const first = this.count;
    this.copy(source, from, to, kind, numbered);
    return { text, from: start, to: this.count > first ? this.offset - 1 : start };
  }

  finish(): DiffSide {
    const { count } = this;
    const lines = this.shared ?? this.lines;
    return {
      lines: lines.length === count ? lines : lines.slice(0, count),
      kinds: this.kinds.subarray(0, count),
      numbers: this.numbers.subarray(0, count),
      contextRuns: [],
      blocks: this.blocks,
      contextLine: contextLineOf(this.contextCopies),
    };
  }
}

/** The unified document of `before` → `after` for `chunks`: in order and line-aligned, as the diff editors compute them. */
export function unifiedLayout(texts: DiffTexts, chunks: readonly LayoutChunk[]): DiffSide {
  const { linesB } = texts;
  const textA = { lines: texts.linesA, starts: texts.startsA };
  const textB = { lines: linesB, starts: texts.startsB };
  const blocks = chunkLines(texts, chunks);
  const side = new SideBuilder(blocks.reduce((height, { a }) => height + a[1] - a[0], linesB.length));
  let nextB = 0;
  for (let index = 0; index < blocks.length; index += 1) {
    const { chunk, a, b } = blocks[index];
    side.copy(textB, nextB, b[0], LINE_CONTEXT);
    const first = side.lineCount;
    const removed = side.copySpan("a", textA, a[0], a[1], LINE_REMOVED, false);
    const added = side.copySpan("b", textB, b[0], b[1], LINE_ADDED);
    nextB = b[1];
    side.blocks.push({ chunk, firstLine: first + 1, lastLine: Math.max(side.lineCount, first + 1), spans: [removed, added] });
  }
  side.copy(textB, nextB, linesB.length, LINE_CONTEXT);
  const unified = side.finish();
  unified.contextRuns = unchangedRuns(unified.blocks, unified.kinds.length);
  return unified;
}

/** The height of both side-by-side documents: each step down the two texts takes as many lines as its longer side. */
function splitHeight(blocks: readonly ChunkLines[], countA: number, countB: number): number {
  let height = 0;
  let nextA = 0;
  let nextB = 0;
  const step = (toA: number, toB: number) => {
    height += Math.max(toA - nextA, toB - nextB, 0);
    nextA = toA;
    nextB = toB;
  };
  for (let index = 0; index < blocks.length; index += 1) {
    const { a, b } = blocks[index];
    step(a[0], b[0]);
    step(a[1], b[1]);
  }
  step(countA, countB);
  return height;
}

/** The two side-by-side documents of `before` → `after` for `chunks`, with the same number of lines, each line beside its counterpart. */
export function splitLayout(texts: DiffTexts, chunks: readonly LayoutChunk[]): { a: DiffSide; b: DiffSide } {
  const { linesA, linesB } = texts;
  const textA = { lines: linesA, starts: texts.startsA };
  const textB = { lines: linesB, starts: texts.startsB };
  const blocks = chunkLines(texts, chunks);
  const height = splitHeight(blocks, linesA.length, linesB.length);
  // A side as tall as its own text gets no filler lines: its document is the text's lines.
  const left = new SideBuilder(height, height === linesA.length ? linesA : null);
  const right = new SideBuilder(height, height === linesB.length ? linesB : null);
  let nextA = 0;
  let nextB = 0;
  const align = () => {
    const height = Math.max(left.lineCount, right.lineCount);
    left.fill(height);
    right.fill(height);
  };
  for (let index = 0; index < blocks.length; index += 1) {
    const { chunk, a, b } = blocks[index];
    left.copy(textA, nextA, a[0], LINE_CONTEXT);
    right.copy(textB, nextB, b[0], LINE_CONTEXT);
    align();
    const first = left.lineCount;
    const removed = left.copySpan("a", textA, a[0], a[1], LINE_REMOVED);
    const added = right.copySpan("b", textB, b[0], b[1], LINE_ADDED);
    align();
    nextA = a[1];
    nextB = b[1];
    const lastLine = Math.max(left.lineCount, first + 1);
    left.blocks.push({ chunk, firstLine: first + 1, lastLine, spans: [removed] });
    right.blocks.push({ chunk, firstLine: first + 1, lastLine, spans: [added] });
  }
  left.copy(textA, nextA, linesA.length, LINE_CONTEXT);
  right.copy(textB, nextB, linesB.length, LINE_CONTEXT);
  align();
  const a = left.finish();
  const b = right.finish();
  // Both editors collapse the same lines, or they would drift apart: only lines unchanged on both sides.
  a.contextRuns = b.contextRuns = unchangedRuns(a.blocks, a.kinds.length);
  return { a, b };
}

/**
 * The runs of lines outside every block, as [first, last] line numbers: the lines unchanged on
 * both sides, found from the blocks alone rather than line by line.
 */
function unchangedRuns(blocks: readonly LayoutBlock[], total: number): [number, number][] {
  const runs: [number, number][] = [];
  let next = 1;
  for (let index = 0; index < blocks.length; index += 1) {
    const { firstLine, lastLine } = blocks[index];
    if (firstLine > next) runs.push([next, firstLine - 1]);
    next = Math.max(next, lastLine + 1);
  }
  if (next <= total) runs.push([next, total]);
  return runs;
}
