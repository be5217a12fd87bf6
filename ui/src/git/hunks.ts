// Change blocks of the diff editors as the backend's hunks. The editors split lines at LF only, so
// character offsets are offsets in the texts as received (a CR stays content); the hash covers
// exactly the after text's lines of the block, each with its LF.

export interface ChangeRange {
  fromA: number;
  toA: number;
  fromB: number;
  toB: number;
}

export interface LineRange {
  from_a: number;
  to_a: number;
  from_b: number;
  to_b: number;
}

/** The start offset of every line (split at LF). */
export function lineStarts(text: string): number[] {
  const starts = [0];
  for (let index = text.indexOf("\n"); index >= 0; index = text.indexOf("\n", index + 1)) starts.push(index + 1);
  return starts;
}

export function lineCount(text: string): number {
  if (text.length === 0) return 0;
  const feeds = lineStarts(text).length - 1;
  return text.endsWith("\n") ? feeds : feeds + 1;
}

/** 0-based index of the line holding the character at `offset`, given the text's `lineStarts`. */
export function lineOf(starts: ArrayLike<number>, offset: number): number {
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (starts[middle] <= offset) low = middle;
    else high = middle - 1;
  }
  return low;
}

function lineRange(starts: number[], count: number, from: number, to: number): [number, number] {
  const start = Math.min(lineOf(starts, from), count);
  const end = from === to ? start : lineOf(starts, to - 1) + 1;
  return [start, Math.min(end, count)];
}

export function chunksToLineRanges(chunks: ChangeRange[], before: string, after: string): LineRange[] {
  const startsA = lineStarts(before);
  const startsB = lineStarts(after);
  const countA = lineCount(before);
  const countB = lineCount(after);
  return chunks.map((chunk) => {
    const [from_a, to_a] = lineRange(startsA, countA, chunk.fromA, chunk.toA);
    const [from_b, to_b] = lineRange(startsB, countB, chunk.fromB, chunk.toB);
    return { from_a, to_a, from_b, to_b };
  });
}

/** The after text's lines from `from` up to `to`, each with its line feed. */
export function linesText(text: string, from: number, to: number): string {
  const starts = lineStarts(text);
  if (from >= to) return "";
  const begin = starts[from] ?? text.length;
  const end = to < starts.length ? starts[to] : text.length;
  return text.slice(begin, end);
}

export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export async function chunksToHunks(chunks: ChangeRange[], before: string, after: string) {
  return Promise.all(
    chunksToLineRanges(chunks, before, after).map(async (range) => ({
      ...range,
      expected_sha256: await sha256Hex(linesText(after, range.from_b, range.to_b)),
    })),
  );
}
