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
  /** A line's number in its own text, 0 for none (a removed line of the unified view, a filler). */
  numberOf(line: number): number;
  /** Runs of unchanged lines as [first, last] line numbers, in order. */
  contextRuns: [number, number][];
  blocks: LayoutBlock[];
  /**
   * Where an unchanged line starts and ends in the document (its line feed excluded), read from
   * its text's line starts instead of walking the document; null for any other line.
   */
  contextLine(line: number): { from: number; to: number } | null;
}

/**
 * Each block's lines as four entries: [fromA, toA) in `before` and [fromB, toB) in `after`. A
 * block's lines are the ones its character range [from, to) touches, from the line it starts on.
 */
function blockLines({ startsA, startsB }: DiffTexts, chunks: readonly LayoutChunk[]): Int32Array {
  const findA = new LineFinder(startsA);
  const findB = new LineFinder(startsB);
  const lines = new Int32Array(chunks.length * 4);
  for (let index = 0; index < chunks.length; index += 1) {
    const { fromA, toA, fromB, toB } = chunks[index];
    const firstA = findA.lineOf(fromA);
    const firstB = findB.lineOf(fromB);
    lines[index * 4] = firstA;
    lines[index * 4 + 1] = toA > fromA ? Math.min(findA.lineOf(toA - 1) + 1, startsA.length) : firstA;
    lines[index * 4 + 2] = firstB;
    lines[index * 4 + 3] = toB > fromB ? Math.min(findB.lineOf(toB - 1) + 1, startsB.length) : firstB;
  }
  return lines;
}

/** A text's lines with their start offsets, as `DiffTexts` holds them. */
interface SourceLines {
  lines: readonly string[];
  starts: Int32Array;
}

/** Index of the first of `count` stretches of lines, in order, whose last line (`lastLineOf`) reaches `line`; `count` when none does. */
function firstReaching(count: number, lastLineOf: (index: number) => number, line: number): number {
  let low = 0;
  let high = count;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (lastLineOf(middle) < line) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * Index of the first run of `runs` that reaches `line` or comes after it: `runs` holds, in order,
 * `stride` numbers per run of lines, the first two its first and last line.
 */
function firstRunFrom(runs: Int32Array, stride: number, line: number): number {
  return firstReaching(runs.length / stride, (index) => runs[index * stride + 1], line);
}

/**
 * `DiffSide.contextLine` over a document's unchanged copies from `source`, four numbers each: the
 * first and last line of the copy in the document, the offset of its first line there, and that
 * line's index in `source`.
 */
function contextLineOf(source: SourceLines, copies: Int32Array): DiffSide["contextLine"] {
  return (line) => {
    const run = firstRunFrom(copies, 4, line) * 4;
    if (run === copies.length || copies[run] > line) return null;
    const sourceFrom = copies[run + 3];
    const index = sourceFrom + line - copies[run];
    const from = copies[run + 2] + source.starts[index] - source.starts[sourceFrom];
    return { from, to: from + source.lines[index].length };
  };
}

/** `DiffSide.numberOf` over a document's numbered copies, three numbers each: their first and last line in the document and the first one's number. */
function numberOfLines(copies: Int32Array): DiffSide["numberOf"] {
  return (line) => {
    const run = firstRunFrom(copies, 3, line) * 3;
    return run === copies.length || copies[run] > line ? 0 : copies[run + 2] + line - copies[run];
  };
}

/** Index of the first of `blocks` (in order: change blocks, or stretches of lines) whose lines reach `line` or come after it. */
export function firstBlockFrom(blocks: readonly { lastLine: number }[], line: number): number {
  return firstReaching(blocks.length, (index) => blocks[index].lastLine, line);
}

/** The offset just past line `index - 1` of `source`, counting a line feed after every line. */
function endOffset({ lines, starts }: SourceLines, index: number): number {
  return index < starts.length ? starts[index] : starts[starts.length - 1] + lines[lines.length - 1].length + 1;
}

/**
 * Builds one side's document, into arrays sized for its `height` lines. A document that is its
 * text's lines exactly, nothing inserted, shares that text's array, and its lines are never read:
 * runs of lines are marked with typed-array fills and their offsets come from the line starts.
 * The copies are kept as runs of numbers, not as an object each, and a line's number is looked up
 * in them when the line is drawn rather than written for every line.
 */
class SideBuilder {
  private readonly lines: string[];
  private readonly kinds: Uint8Array;
  private count = 0;
  /** The offset in the document of the next line. */
  private offset = 0;
  private readonly contextCopies: number[] = [];
  private readonly numberedCopies: number[] = [];
  readonly blocks: LayoutBlock[] = [];

  constructor(
    height: number,
    /** The text whose lines are copied unchanged into this document. */
    private readonly context: SourceLines,
    private readonly shared: readonly string[] | null = null,
  ) {
    this.lines = shared ? [] : new Array<string>(height);
    this.kinds = new Uint8Array(height);
  }

  get lineCount(): number {
    return this.count;
  }

  /** Copies lines [from, to) of `source` as `kind`, each with its number in `source` unless `numbered` is false. */
  copy(source: SourceLines, from: number, to: number, kind: number, numbered: boolean): void {
    if (to <= from) return;
    const count = this.count;
    const end = count + to - from;
    if (kind === LINE_CONTEXT) this.contextCopies.push(count + 1, end, this.offset, from);
    this.kinds.fill(kind, count, end);
    if (numbered) this.numberedCopies.push(count + 1, end, from + 1);
    if (!this.shared) {
      const lines = this.lines;
      const sourceLines = source.lines;
      for (let line = count, index = from; line < end; line += 1, index += 1) lines[line] = sourceLines[index];
    }
    this.count = end;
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
  copySpan(text: "a" | "b", source: SourceLines, from: number, to: number, kind: number, numbered: boolean): BlockSpan {
    const start = this.offset;
    this.copy(source, from, to, kind, numbered);
    return { text, from: start, to: to > from ? this.offset - 1 : start };
  }

  finish(contextRuns: [number, number][]): DiffSide {
    const { count } = this;
    const lines = this.shared ?? this.lines;
    return {
      lines: lines.length === count ? lines : lines.slice(0, count),
      kinds: this.kinds.subarray(0, count),
      numberOf: numberOfLines(Int32Array.from(this.numberedCopies)),
      contextRuns,
      blocks: this.blocks,
      contextLine: contextLineOf(this.context, Int32Array.from(this.contextCopies)),
    };
  }
}

/**
 * Collects the runs of lines outside every block, as [first, last] line numbers, while the blocks
 * are laid out in order: the lines unchanged on every side, found from the blocks alone.
 */
class UnchangedRuns {
  readonly runs: [number, number][] = [];
  private next = 1;

  /** A block over lines [firstLine, lastLine] of the document. */
  block(firstLine: number, lastLine: number): void {
    if (firstLine > this.next) this.runs.push([this.next, firstLine - 1]);
    if (lastLine >= this.next) this.next = lastLine + 1;
  }

  finish(total: number): [number, number][] {
    if (this.next <= total) this.runs.push([this.next, total]);
    return this.runs;
  }
}

/** The unified document of `before` → `after` for `chunks`: in order and line-aligned, as the diff editors compute them. */
export function unifiedLayout(texts: DiffTexts, chunks: readonly LayoutChunk[]): DiffSide {
  const { linesB } = texts;
  const textA = { lines: texts.linesA, starts: texts.startsA };
  const textB = { lines: linesB, starts: texts.startsB };
  const spans = blockLines(texts, chunks);
  let height = linesB.length;
  for (let index = 0; index < chunks.length; index += 1) height += spans[index * 4 + 1] - spans[index * 4];
  const side = new SideBuilder(height, textB);
  const runs = new UnchangedRuns();
  let nextB = 0;
  for (let index = 0; index < chunks.length; index += 1) {
    const fromB = spans[index * 4 + 2];
    const toB = spans[index * 4 + 3];
    side.copy(textB, nextB, fromB, LINE_CONTEXT, true);
    const first = side.lineCount;
    const removed = side.copySpan("a", textA, spans[index * 4], spans[index * 4 + 1], LINE_REMOVED, false);
    const added = side.copySpan("b", textB, fromB, toB, LINE_ADDED, true);
    nextB = toB;
    const lastLine = Math.max(side.lineCount, first + 1);
    side.blocks.push({ chunk: chunks[index], firstLine: first + 1, lastLine, spans: [removed, added] });
    runs.block(first + 1, lastLine);
  }
  side.copy(textB, nextB, linesB.length, LINE_CONTEXT, true);
  return side.finish(runs.finish(side.lineCount));
}

/** The height of both side-by-side documents: each step down the two texts, the stretch before a block and the block, takes as many lines as its longer side. */
function splitHeight(spans: Int32Array, countA: number, countB: number): number {
  let height = 0;
  let nextA = 0;
  let nextB = 0;
  for (let index = 0; index < spans.length; index += 4) {
    const fromA = spans[index];
    const fromB = spans[index + 2];
    height += Math.max(fromA - nextA, fromB - nextB, 0) + Math.max(spans[index + 1] - fromA, spans[index + 3] - fromB, 0);
    nextA = spans[index + 1];
    nextB = spans[index + 3];
  }
  return height + Math.max(countA - nextA, countB - nextB, 0);
}

/** The two side-by-side documents of `before` → `after` for `chunks`, with the same number of lines, each line beside its counterpart. */
export function splitLayout(texts: DiffTexts, chunks: readonly LayoutChunk[]): { a: DiffSide; b: DiffSide } {
  const { linesA, linesB } = texts;
  const textA = { lines: linesA, starts: texts.startsA };
  const textB = { lines: linesB, starts: texts.startsB };
  const spans = blockLines(texts, chunks);
  const height = splitHeight(spans, linesA.length, linesB.length);
  // A side as tall as its own text gets no filler lines: its document is the text's lines.
  const left = new SideBuilder(height, textA, height === linesA.length ? linesA : null);
  const right = new SideBuilder(height, textB, height === linesB.length ? linesB : null);
  // Both editors collapse the same lines, or they would drift apart: only lines unchanged on both sides.
  const runs = new UnchangedRuns();
  let nextA = 0;
  let nextB = 0;
  for (let index = 0; index < chunks.length; index += 1) {
    const fromA = spans[index * 4];
    const toA = spans[index * 4 + 1];
    const fromB = spans[index * 4 + 2];
    const toB = spans[index * 4 + 3];
    left.copy(textA, nextA, fromA, LINE_CONTEXT, true);
    right.copy(textB, nextB, fromB, LINE_CONTEXT, true);
    const first = Math.max(left.lineCount, right.lineCount);
    left.fill(first);
    right.fill(first);
    const removed = left.copySpan("a", textA, fromA, toA, LINE_REMOVED, true);
    const added = right.copySpan("b", textB, fromB, toB, LINE_ADDED, true);
    const end = Math.max(left.lineCount, right.lineCount);
    left.fill(end);
    right.fill(end);
    nextA = toA;
    nextB = toB;
    const chunk = chunks[index];
    const lastLine = Math.max(end, first + 1);
    left.blocks.push({ chunk, firstLine: first + 1, lastLine, spans: [removed] });
    right.blocks.push({ chunk, firstLine: first + 1, lastLine, spans: [added] });
    runs.block(first + 1, lastLine);
  }
  left.copy(textA, nextA, linesA.length, LINE_CONTEXT, true);
  right.copy(textB, nextB, linesB.length, LINE_CONTEXT, true);
  const total = Math.max(left.lineCount, right.lineCount);
  left.fill(total);
  right.fill(total);
  const contextRuns = runs.finish(total);
  return { a: left.finish(contextRuns), b: right.finish(contextRuns) };
}
