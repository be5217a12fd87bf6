import { describe, expect, it } from "vitest";
import { changeBlocks } from "./change_blocks";
import { diffTexts } from "./diff_texts";
import { patchBlocks } from "./patch_blocks";

const head = "diff --git a/f b/f\nindex 1..2 100644\n--- a/f\n+++ b/f\n";
const extents = (chunks: readonly { fromA: number; toA: number; fromB: number; toB: number }[]) => chunks.map(({ fromA, toA, fromB, toB }) => ({ fromA, toA, fromB, toB }));

describe("change blocks", () => {
  it.each([
    ["two CRLF blocks", "a\r\nb\r\nc\r\nd\r\ne\r\n", "a\r\nB\r\nc\r\nD\r\ne\r\n", "@@ -1,5 +1,5 @@\n a\r\n-b\r\n+B\r\n c\r\n-d\r\n+D\r\n e\r\n"],
    ["a line that grew at its end", "x\nabc\ny\n", "x\nabcd\ny\n", "@@ -1,3 +1,3 @@\n x\n-abc\n+abcd\n y\n"],
    ["a line that grew at its start", "x\nabc\ny\n", "x\nzabc\ny\n", "@@ -1,3 +1,3 @@\n x\n-abc\n+zabc\n y\n"],
    ["blocks around an empty line", "a\n\nb\n", "A\n\nB\n", "@@ -1,3 +1,3 @@\n-a\n+A\n \n-b\n+B\n"],
    ["last line without LF", "a\nb", "a\nc", "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n"],
    ["pure insertion", "a\nc\n", "a\nb\nc\n", "@@ -1,2 +1,3 @@\n a\n+b\n c\n"],
    ["a change above an unchanged last line without LF", "a\nb\nc", "A\nb\nc", "@@ -1,3 +1,3 @@\n-a\n+A\n b\n c\n\\ No newline at end of file\n"],
    ["a file rewritten whole", "linha 1\nlinha 2\n", "nova 1\nnova 2\nnova 3\n", "@@ -1,2 +1,3 @@\n-linha 1\n-linha 2\n+nova 1\n+nova 2\n+nova 3\n"],
    ["a one-line file rewritten", "a\n", "b\n", "@@ -1 +1 @@\n-a\n+b\n"],
    ["two lines into one", "a\nlinha 1\nlinha 2\nz\n", "a\nlinha 12\nz\n", "@@ -1,4 +1,3 @@\n a\n-linha 1\n-linha 2\n+linha 12\n z\n"],
  ])("%s: the patch gives the blocks the whole-text diff gives", (_name, before, after, hunks) => {
    const texts = diffTexts(before, after);
    expect(patchBlocks(head + hunks, texts)).not.toBeNull();
    const fromPatch = changeBlocks(head + hunks, texts);
    const fromTexts = changeBlocks("", texts);
    expect(extents(fromPatch.chunks)).toEqual(extents(fromTexts.chunks));
    expect(fromPatch.chunks.map((chunk) => fromPatch.changesOf(chunk))).toEqual(fromTexts.chunks.map((chunk) => fromTexts.changesOf(chunk)));
  });
});
