// The change blocks of a file's diff as the diff editors show them, and each block's
// character-level changes. Lines split at LF only, so a CR stays content and block offsets are
// offsets in the texts as received.
import { Change, Chunk, presentableDiff } from "@codemirror/merge";
import { Text } from "@codemirror/state";
import type { LayoutChange, LayoutChunk } from "./diff_layout";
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

export type ChangesOf = (chunk: LayoutChunk) => readonly LayoutChange[];

/**
 * The change blocks of the two texts, and how to get a block's character-level changes. From git's
 * patch when it describes the texts exactly: the blocks come out as they would from diffing each
 * block, and each block is diffed character by character only once it is drawn. Otherwise the
 * whole-text diff runs, bounded.
 */
export function changeBlocks(patch: string, before: string, after: string): { chunks: readonly Chunk[]; changesOf: ChangesOf } {
  // Texts split at LF only: a string split by the editor would lose the CRs of CRLF lines.
  const textA = Text.of(before.split("\n"));
  const textB = Text.of(after.split("\n"));
  const blocks = patchBlocks(patch, before, after);
  if (blocks === null) return { chunks: Chunk.build(textA, textB, DIFF_CONFIG), changesOf: (chunk) => (chunk as Chunk).changes };
  const chunks = Chunk.build(textA, textB, { override: () => blocks.map((block) => trimmedChange(block, before, after)) });
  const known = new WeakMap<LayoutChunk, readonly LayoutChange[]>();
  const changesOf = (chunk: LayoutChunk) => {
    let changes = known.get(chunk);
    if (!changes) {
      const removed = before.slice(chunk.fromA, Math.min(chunk.toA, before.length));
      const added = after.slice(chunk.fromB, Math.min(chunk.toB, after.length));
      changes = removed === "" || added === "" || removed.length + added.length > INNER_DIFF_LIMIT ? [new Change(0, removed.length, 0, added.length)] : presentableDiff(removed, added, DIFF_CONFIG);
      known.set(chunk, changes);
    }
    return changes;
  };
  return { chunks, changesOf };
}
