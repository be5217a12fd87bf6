// The change blocks of a file's diff, read from the unified patch git already made for it instead
// of diffing the two texts again in the page (a full text diff of a large file with many scattered
// edits is either very slow or, when bounded, one block spanning the whole file). A block is a run
// of removed and added lines between context lines, as character ranges in the texts as received
// (lines split at LF, a CR stays content). The patch is trusted only if it turns `before` into
// `after` exactly; otherwise the answer is null and the caller diffs the texts itself. The patch
// is read in place, each of its lines compared with the texts' lines, nothing split or copied.
import { lineOffset, type DiffTexts } from "./diff_texts";

export interface TextBlock {
  fromA: number;
  toA: number;
  fromB: number;
  toB: number;
}

const HUNK_HEADER = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@/;
const SPACE = 0x20;
const MINUS = 0x2d;
const PLUS = 0x2b;
const AT = 0x40;
const BACKSLASH = 0x5c;

/** A block as line indexes: lines [fromA, toA) of `before` became lines [fromB, toB) of `after`. */
interface LineBlock {
  fromA: number;
  toA: number;
  fromB: number;
  toB: number;
}

/** Line index of a hunk side's start: an empty side names the line it follows. */
const firstLine = (start: string, count: string | undefined) => (count === "0" ? Number(start) : Number(start) - 1);

/**
 * The blocks as line indexes, each removed and added line checked against the line of its text
 * at that index, line feed included; null for a patch that does not match or that this reader
 * does not follow.
 */
function readLineBlocks(patch: string, { linesA, linesB }: DiffTexts): LineBlock[] | null {
  const blocks: LineBlock[] = [];
  let open: LineBlock | null = null;
  let inHunk = false;
  let lineA = 0;
  let lineB = 0;
  // The last removed or added line: it has a line feed unless the patch line after it says it has none.
  let pendingLines: readonly string[] | null = null;
  let pendingIndex = 0;
  const close = () => {
    if (open) blocks.push(open);
    open = null;
  };
  for (let start = 0; start < patch.length; ) {
    let end = patch.indexOf("\n", start);
    if (end < 0) end = patch.length;
    const marker = patch.charCodeAt(start);
    if (pendingLines) {
      const isLastLine = pendingIndex === pendingLines.length - 1;
      if (isLastLine !== (marker === BACKSLASH)) return null;
      pendingLines = null;
    }
    const header = marker === AT ? patch.slice(start, end) : null;
    if (header?.startsWith("@@@")) return null;
    const hunk = header === null ? null : HUNK_HEADER.exec(header);
    if (hunk) {
      close();
      inHunk = true;
      lineA = firstLine(hunk[1], hunk[2]);
      lineB = firstLine(hunk[3], hunk[4]);
    } else if (!inHunk || marker === BACKSLASH) {
      // Outside a hunk, or the marker of a line with no line feed at the end of its file (checked above).
    } else if (marker === SPACE) {
      close();
      lineA += 1;
      lineB += 1;
    } else if (marker === MINUS || marker === PLUS) {
      const removed = marker === MINUS;
      const lines = removed ? linesA : linesB;
      const index = removed ? lineA : lineB;
      if (index >= lines.length || end - start - 1 !== lines[index].length || !patch.startsWith(lines[index], start + 1)) return null;
      open ??= { fromA: lineA, toA: lineA, fromB: lineB, toB: lineB };
      if (removed) {
        lineA += 1;
        open.toA = lineA;
      } else {
        lineB += 1;
        open.toB = lineB;
      }
      pendingLines = lines;
      pendingIndex = index;
    } else {
      // The hunk ended: a following file's header or something this reader does not know.
      close();
      inHunk = false;
    }
    start = end + 1;
  }
  if (pendingLines && pendingIndex === pendingLines.length - 1) return null;
  close();
  return blocks;
}

/** Whether a hunk header's line count (absent means one) is `count`. */
const countIs = (given: string | undefined, count: number) => (given ?? "1") === String(count);

/**
 * Whether `patch` is one hunk that removes every line of `before` and adds every line of `after`,
 * with no unchanged line between: a file rewritten whole. Told from the hunk's header and the
 * patch's length alone, without reading its lines: a hunk of all the lines of both texts is as
 * long as both texts plus a marker per line, and each unchanged line would make it shorter by
 * the line and its marker. Only for texts that end with a line feed (no "no newline" markers).
 */
function replacesWholeText(patch: string, { before, after, linesA, linesB }: DiffTexts): boolean {
  if (before === "" || after === "" || !before.endsWith("\n") || !after.endsWith("\n")) return false;
  const start = patch.startsWith("@@ ") ? 0 : patch.indexOf("\n@@ ") + 1;
  if (start === 0 && !patch.startsWith("@@ ")) return false;
  const headerEnd = patch.indexOf("\n", start);
  const hunk = headerEnd < 0 ? null : HUNK_HEADER.exec(patch.slice(start, headerEnd));
  // The texts split at LF end with an empty element past their last line feed.
  const countA = linesA.length - 1;
  const countB = linesB.length - 1;
  return (
    hunk !== null &&
    hunk[1] === "1" &&
    hunk[3] === "1" &&
    countIs(hunk[2], countA) &&
    countIs(hunk[4], countB) &&
    patch.length - headerEnd - 1 === before.length + after.length + countA + countB
  );
}

/** The change blocks that turn `before` into `after`, from `patch`; null when the patch does not describe exactly these texts. */
export function patchBlocks(patch: string, texts: DiffTexts): TextBlock[] | null {
  if (replacesWholeText(patch, texts)) return [{ fromA: 0, toA: texts.before.length, fromB: 0, toB: texts.after.length }];
  const lineBlocks = readLineBlocks(patch, texts);
  if (lineBlocks === null) return null;
  const { before, after, startsA, startsB } = texts;
  const blocks: TextBlock[] = [];
  let endA = 0;
  let endB = 0;
  for (let index = 0; index < lineBlocks.length; index += 1) {
    const block = lineBlocks[index];
    const fromA = lineOffset(startsA, before, block.fromA);
    const fromB = lineOffset(startsB, after, block.fromB);
    // What lies between two blocks is unchanged: the same text on both sides.
    if (fromA < endA || fromB < endB || before.slice(endA, fromA) !== after.slice(endB, fromB)) return null;
    endA = lineOffset(startsA, before, block.toA);
    endB = lineOffset(startsB, after, block.toB);
    blocks.push({ fromA, toA: endA, fromB, toB: endB });
  }
  if (before.slice(endA) !== after.slice(endB)) return null;
  return blocks;
}
