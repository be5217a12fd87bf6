// The change blocks of a file's diff as the diff editors show them, and each block's
// character-level changes. Lines split at LF only, so a CR stays content and block offsets are
// offsets in the texts as received.
import { Change, Chunk, presentableDiff } from "@codemirror/merge";
import { Text } from "@codemirror/state";
import type { LayoutChange, LayoutChunk } from "./diff_layout";
import { LineFinder, type DiffTexts } from "./diff_texts";
import { patchBlocks, type TextBlock } from "./patch_blocks";

const DIFF_CONFIG = { scanLimit: 5000, timeout: 1500 };
/** Blocks larger than this (both sides, in characters) are marked changed whole, not character by character. */
const INNER_DIFF_LIMIT = 20_000;

/** A block's change trimmed of the text both sides share at its start and end: the span its character-level changes cover. */
function trimmedChange({ fromA, toA, fromB, toB }: TextBlock, before: string, after: string): Change {
  const lengthA = toA - fromA;
  const lengthB = toB - fromB;
  if (lengthA === 0 || lengthB === 0 || lengthA + lengthB > INNER_DIFF_LIMIT) return new Change(fromA, toA, fromB, toB);
  const shortest = Math.min(lengthA, lengthB);
  let prefix = 0;
  while (prefix < shortest && before.charCodeAt(fromA + prefix) === after.charCodeAt(fromB + prefix)) prefix += 1;
  let suffix = 0;
  while (suffix < shortest - prefix && before.charCodeAt(toA - 1 - suffix) === after.charCodeAt(toB - 1 - suffix)) suffix += 1;
  return new Change(fromA + prefix, toA - suffix, fromB + prefix, toB - suffix);
}

/** Where line `line` of a text ends, before its line feed; the text's end for its last line. */
function lineEnd(starts: Int32Array, text: string, line: number): number {
  return line + 1 < starts.length ? starts[line + 1] - 1 : text.length;
}

/**
 * The line-aligned blocks around character changes, a block running on while the next change
 * starts on its last line or the line after it: the blocks the editors' line diff builds from
 * the same changes. Each change's lines are read straight from the line starts, and the block
 * being built is held in four numbers, with no object per change or per line: this runs once per
 * diff, over every block, before it is optimised.
 */
function lineBlocks(changes: readonly Change[], { before, after, startsA, startsB }: DiffTexts): LayoutChunk[] {
  const findA = new LineFinder(startsA);
  const findB = new LineFinder(startsB);
  const blocks: LayoutChunk[] = [];
  // The block being built: from its first change's start to its last change's end; none while blockFromA is -1.
  let blockFromA = -1;
  let blockFromB = -1;
  let blockToA = 0;
  let blockToB = 0;
  const close = () => blocks.push({ fromA: blockFromA, toA: Math.max(blockFromA, blockToA), fromB: blockFromB, toB: Math.max(blockFromB, blockToB) });
  for (let index = 0; index < changes.length; index += 1) {
    const { fromA, toA, fromB, toB } = changes[index];
    // A change that starts at the end of a line (after its last character) starts its block on the next line.
    const lineA = findA.lineOf(fromA);
    const lineB = findB.lineOf(fromB);
    const atLineEnds = lineEnd(startsA, before, lineA) === fromA && lineEnd(startsB, after, lineB) === fromB && fromA < before.length && fromB < after.length;
    const startA = atLineEnds ? fromA + 1 : startsA[lineA];
    const startB = atLineEnds ? fromB + 1 : startsB[lineB];
    if (blockFromA >= 0 && startA > blockToA + 1 && startB > blockToB + 1) {
      close();
      blockFromA = -1;
    }
    if (blockFromA < 0) {
      blockFromA = startA;
      blockFromB = startB;
    }
    // A change that ends at the start of a line on both sides ends its block there; otherwise with its last line.
    const endA = findA.lineOf(toA);
    const endB = findB.lineOf(toB);
    const atLineStarts = startsA[endA] === toA && startsB[endB] === toB;
    blockToA = atLineStarts ? toA : lineEnd(startsA, before, endA) + 1;
    blockToB = atLineStarts ? toB : lineEnd(startsB, after, endB) + 1;
  }
  if (blockFromA >= 0) close();
  return blocks;
}

export type ChangesOf = (chunk: LayoutChunk) => readonly LayoutChange[];

/**
 * The change blocks of the two texts, and how to get a block's character-level changes. From git's
 * patch when it describes the texts exactly: the blocks come out as they would from diffing each
 * block, and each block is diffed character by character only once it is drawn. Otherwise the
 * whole-text diff runs, bounded.
 */
export function changeBlocks(patch: string, texts: DiffTexts): { chunks: readonly LayoutChunk[]; changesOf: ChangesOf } {
  const { before, after } = texts;
  const blocks = patchBlocks(patch, texts);
  if (blocks === null) {
    return { chunks: Chunk.build(Text.of(texts.linesA), Text.of(texts.linesB), DIFF_CONFIG), changesOf: (chunk) => (chunk as Chunk).changes };
  }
  const changes = presentableDiff(before, after, { override: () => blocks.map((block) => trimmedChange(block, before, after)) });
  const known = new WeakMap<LayoutChunk, readonly LayoutChange[]>();
  const changesOf = (chunk: LayoutChunk) => {
    let inner = known.get(chunk);
    if (!inner) {
      const removed = before.slice(chunk.fromA, Math.min(chunk.toA, before.length));
      const added = after.slice(chunk.fromB, Math.min(chunk.toB, after.length));
      inner = removed === "" || added === "" || removed.length + added.length > INNER_DIFF_LIMIT ? [new Change(0, removed.length, 0, added.length)] : presentableDiff(removed, added, DIFF_CONFIG);
      known.set(chunk, inner);
    }
    return inner;
  };
  return { chunks: lineBlocks(changes, texts), changesOf };
}
