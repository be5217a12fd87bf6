// The change blocks of a file's diff, read from the unified patch git already made for it instead
// of diffing the two texts again in the page (a full text diff of a large file with many scattered
// edits is either very slow or, when bounded, one block spanning the whole file). A block is a run
// of removed and added lines between context lines, as character ranges in the texts as received
// (lines split at LF, a CR stays content). The patch is trusted only if it turns `before` into
// `after` exactly; otherwise the answer is null and the caller diffs the texts itself.
import { lineStarts } from "./hunks";

export interface TextBlock {
  fromA: number;
  toA: number;
  fromB: number;
  toB: number;
}

const HUNK_HEADER = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@/;

interface LineBlock {
  fromA: number;
  toA: number;
  fromB: number;
  toB: number;
  removed: string;
  added: string;
}

/** Line index of a hunk side's start: an empty side names the line it follows. */
const firstLine = (start: string, count: string | undefined) => (count === "0" ? Number(start) : Number(start) - 1);

/** The blocks as line indexes with the exact text the patch says each side holds; null for a patch this reader does not follow. */
function readLineBlocks(patch: string): LineBlock[] | null {
  const blocks: LineBlock[] = [];
  let open: LineBlock | null = null;
  let inHunk = false;
  let lineA = 0;
  let lineB = 0;
  let last: "removed" | "added" | null = null;
  const close = () => {
    if (open) blocks.push(open);
    open = null;
  };
  const lines = patch.split("\n");
  if (lines[lines.length - 1] === "") lines.pop();
  for (const line of lines) {
    if (line.startsWith("@@@")) return null;
    const header = HUNK_HEADER.exec(line);
    if (header) {
      close();
      inHunk = true;
      lineA = firstLine(header[1], header[2]);
      lineB = firstLine(header[3], header[4]);
      last = null;
      continue;
    }
    if (!inHunk) continue;
    const marker = line[0];
    const content = line.slice(1);
    if (marker === " ") {
      close();
      lineA += 1;
      lineB += 1;
      last = null;
    } else if (marker === "-" || marker === "+") {
      open ??= { fromA: lineA, toA: lineA, fromB: lineB, toB: lineB, removed: "", added: "" };
      if (marker === "-") {
        open.removed += `${content}\n`;
        lineA += 1;
        open.toA = lineA;
        last = "removed";
      } else {
        open.added += `${content}\n`;
        lineB += 1;
        open.toB = lineB;
        last = "added";
      }
    } else if (marker === "\\") {
      // The line before had no line feed at the end of its file.
      const block = open as LineBlock | null;
      if (block && last === "removed") block.removed = block.removed.slice(0, -1);
      else if (block && last === "added") block.added = block.added.slice(0, -1);
      else if (last === null) return null;
    } else {
      // The hunk ended: a following file's header or something this reader does not know.
      close();
      inHunk = false;
    }
  }
  close();
  return blocks;
}

const offsetOf = (starts: number[], text: string, line: number) => (line < starts.length ? starts[line] : text.length);

/** The change blocks that turn `before` into `after`, from `patch`; null when the patch does not describe exactly these texts. */
export function patchBlocks(patch: string, before: string, after: string): TextBlock[] | null {
  const lineBlocks = readLineBlocks(patch);
  if (lineBlocks === null) return null;
  const startsA = lineStarts(before);
  const startsB = lineStarts(after);
  const blocks: TextBlock[] = [];
  let endA = 0;
  let endB = 0;
  for (const block of lineBlocks) {
    const fromA = offsetOf(startsA, before, block.fromA);
    const toA = offsetOf(startsA, before, block.toA);
    const fromB = offsetOf(startsB, after, block.fromB);
    const toB = offsetOf(startsB, after, block.toB);
    if (fromA < endA || fromB < endB) return null;
    if (before.slice(fromA, toA) !== block.removed || after.slice(fromB, toB) !== block.added) return null;
    if (before.slice(endA, fromA) !== after.slice(endB, fromB)) return null;
    blocks.push({ fromA, toA, fromB, toB });
    endA = toA;
    endB = toB;
  }
  if (before.slice(endA) !== after.slice(endB)) return null;
  return blocks;
}
