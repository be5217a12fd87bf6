// A diff's two texts split into lines once, at LF only (a CR stays content), with each line's
// start offset: the patch reader, the change blocks and the layouts all read these instead of
// splitting the texts again.

export interface DiffTexts {
  readonly before: string;
  readonly after: string;
  /** `before` split at LF: the last element is what follows the last LF (empty when the text ends with one). */
  readonly linesA: readonly string[];
  readonly linesB: readonly string[];
  /** The start offset of each element of `linesA` in `before`. */
  readonly startsA: Int32Array;
  readonly startsB: Int32Array;
}

function startsOf(lines: readonly string[]): Int32Array {
  const starts = new Int32Array(lines.length);
  let offset = 0;
  for (let index = 0; index < lines.length; index += 1) {
    starts[index] = offset;
    offset += lines[index].length + 1;
  }
  return starts;
}

export function diffTexts(before: string, after: string): DiffTexts {
  const linesA = before.split("\n");
  const linesB = after.split("\n");
  return { before, after, linesA, linesB, startsA: startsOf(linesA), startsB: startsOf(linesB) };
}

/** The offset where line `line` of a text starts; the text's length past its last line. */
export function lineOffset(starts: Int32Array, text: string, line: number): number {
  return line < starts.length ? starts[line] : text.length;
}

/**
 * Finds the lines holding a text's offsets, for offsets asked mostly in increasing order (the
 * blocks of a diff, first to last): each search gallops on from the line found last instead of
 * halving the whole text again. An offset before that line starts over from the first line.
 */
export class LineFinder {
  private line = 0;

  constructor(readonly starts: Int32Array) {}

  /** The index of the line holding `offset`. */
  lineOf(offset: number): number {
    const { starts } = this;
    let low = starts[this.line] <= offset ? this.line : 0;
    // Steps of 1, 2, 4, ... while the line after the step still starts at or before the offset.
    let step = 1;
    while (low + step < starts.length && starts[low + step] <= offset) {
      low += step;
      step *= 2;
    }
    // The line is in [low, low + step): the last one starting at or before the offset.
    let high = Math.min(low + step, starts.length) - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (starts[middle] <= offset) low = middle;
      else high = middle - 1;
    }
    this.line = low;
    return low;
  }
}
