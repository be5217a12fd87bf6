// The unified diff as one document of its own: the after text's lines with each change block's
// removed lines placed just above its added lines. The editor then draws removed lines like any
// other line, only those in view, however many the diff holds. Lines split at LF only, so a CR
// stays content, and every line of the after text appears once, in order.
import { lineOf, lineStarts } from "./hunks";

/** A change block as character ranges in the two texts; `changes` are relative to the block's start. */
export interface LayoutChunk {
  readonly fromA: number;
  readonly toA: number;
  readonly fromB: number;
  readonly toB: number;
  readonly changes: readonly { fromA: number; toA: number; fromB: number; toB: number }[];
}

export const LINE_CONTEXT = 0;
export const LINE_REMOVED = 1;
export const LINE_ADDED = 2;

/** Where a block's two sides sit in the unified document. */
export interface UnifiedBlock {
  chunk: LayoutChunk;
  /** The removed text is [removedAt, removedTo) of the unified document, the added [addedAt, addedTo). */
  removedAt: number;
  removedTo: number;
  addedAt: number;
  addedTo: number;
  /** The block's first and last line in the unified document (1-based). */
  firstLine: number;
  lastLine: number;
}

export interface UnifiedLayout {
  /** The unified document's lines. */
  lines: string[];
  /** Per line (index = line number - 1): LINE_CONTEXT, LINE_REMOVED or LINE_ADDED. */
  kinds: Uint8Array;
  /** Per line: its line number in the after text, 0 for a removed line. */
  afterLines: Int32Array;
  /** Runs of unchanged lines as [first, last] line numbers, in order. */
  contextRuns: [number, number][];
  blocks: UnifiedBlock[];
}

/** The [first, end) line indexes of the character range [from, to) that starts a line. */
function lineSpan(starts: number[], count: number, from: number, to: number): [number, number] {
  const first = lineOf(starts, from);
  return [first, to > from ? Math.min(lineOf(starts, to - 1) + 1, count) : first];
}

/** The unified document of `before` → `after` for `chunks`: in order and line-aligned, as the diff editors compute them. */
export function unifiedLayout(before: string, after: string, chunks: readonly LayoutChunk[]): UnifiedLayout {
  const linesA = before.split("\n");
  const linesB = after.split("\n");
  const startsA = lineStarts(before);
  const startsB = lineStarts(after);
  const spans = chunks.map((chunk) => ({
    chunk,
    a: lineSpan(startsA, linesA.length, chunk.fromA, chunk.toA),
    b: lineSpan(startsB, linesB.length, chunk.fromB, chunk.toB),
  }));
  const total = linesB.length + spans.reduce((sum, { a }) => sum + a[1] - a[0], 0);
  const lines: string[] = new Array<string>(total);
  const kinds = new Uint8Array(total);
  const afterLines = new Int32Array(total);
  const offsets = new Float64Array(total + 1);
  const contextRuns: [number, number][] = [];
  let line = 0;
  let nextB = 0;
  const put = (text: string, kind: number, afterLine: number) => {
    lines[line] = text;
    kinds[line] = kind;
    afterLines[line] = afterLine;
    offsets[line + 1] = offsets[line] + text.length + 1;
    line += 1;
  };
  const copyAfter = (to: number, kind: number) => {
    const first = line;
    for (; nextB < to; nextB += 1) put(linesB[nextB], kind, nextB + 1);
    if (kind === LINE_CONTEXT && line > first) contextRuns.push([first + 1, line]);
  };
  /** The end of the text of lines [first, end): the last one's end, before its line feed. */
  const textEnd = (first: number, end: number) => (end > first ? offsets[end] - 1 : offsets[first]);

  const blocks: UnifiedBlock[] = [];
  for (const { chunk, a, b } of spans) {
    copyAfter(b[0], LINE_CONTEXT);
    const first = line;
    for (let index = a[0]; index < a[1]; index += 1) put(linesA[index], LINE_REMOVED, 0);
    const added = line;
    copyAfter(b[1], LINE_ADDED);
    blocks.push({
      chunk,
      removedAt: offsets[first],
      removedTo: textEnd(first, added),
      addedAt: offsets[added],
      addedTo: textEnd(added, line),
      firstLine: first + 1,
      lastLine: Math.max(line, first + 1),
    });
  }
  copyAfter(linesB.length, LINE_CONTEXT);
  return { lines, kinds, afterLines, contextRuns, blocks };
}
