// The diff editors: side by side (before | after) or unified (one document: the after text with
// each block's removed lines just above its added lines), both read-only. Lines split at LF only, so a CR stays content and chunk offsets are offsets in
// the texts as received. The change blocks come from git's patch when it describes the two texts
// exactly (only each block is diffed character by character, and only when small); otherwise the
// whole-text diff runs, bounded. Long unchanged stretches collapse.
import { Change, Chunk, MergeView, diff, type DiffConfig } from "@codemirror/merge";
import { EditorState, Text, type Extension } from "@codemirror/state";
import { EditorView, lineNumbers } from "@codemirror/view";
import { designTokens } from "../shell/theme/tokens";
import { patchBlocks, type TextBlock } from "./patch_blocks";
import { unifiedLayout } from "./unified_layout";
import { unifiedDiffExtensions } from "./unified_view";

export interface VisibleChunk {
  n: number;
  chunk: Chunk;
}

export interface DiffEditors {
  destroy(): void;
}

const DIFF_CONFIG = { scanLimit: 5000, timeout: 1500 };
const COLLAPSE = { margin: 3, minSize: 6 };
/** Blocks larger than this (both sides, in characters) are marked changed whole, not character by character. */
const INNER_DIFF_LIMIT = 20_000;

function blockChanges(blocks: TextBlock[], before: string, after: string): Change[] {
  const changes: Change[] = [];
  for (const { fromA, toA, fromB, toB } of blocks) {
    const removed = before.slice(fromA, toA);
    const added = after.slice(fromB, toB);
    if (removed === "" || added === "" || removed.length + added.length > INNER_DIFF_LIMIT) {
      changes.push(new Change(fromA, toA, fromB, toB));
      continue;
    }
    for (const inner of diff(removed, added, DIFF_CONFIG)) changes.push(new Change(inner.fromA + fromA, inner.toA + fromA, inner.fromB + fromB, inner.toB + fromB));
  }
  return changes;
}

/** The diff settings for these texts: the patch's blocks when it matches them, the bounded diff otherwise. */
function diffConfigFor(patch: string, before: string, after: string): DiffConfig {
  const blocks = patchBlocks(patch, before, after);
  if (blocks === null) return DIFF_CONFIG;
  return { ...DIFF_CONFIG, override: (a, b) => (a === before && b === after ? blockChanges(blocks, a, b) : diff(a, b, DIFF_CONFIG)) };
}

const theme = EditorView.theme(
  {
    "&": { height: "100%", fontSize: "12.5px", backgroundColor: "var(--color-bg-app)", color: "var(--color-text)" },
    "&.cm-focused": { outline: "none" },
    ".cm-scroller": { fontFamily: designTokens.font.editor, lineHeight: "1.5" },
    ".cm-gutters": { backgroundColor: "var(--color-bg-app)", color: "var(--color-text-3)", border: "none" },
    ".cm-changedLine": { backgroundColor: "#2ea04326" },
    ".cm-deletedChunk, .cm-merge-a .cm-changedLine": { backgroundColor: "#f8514926" },
    ".cm-changedText": { background: "#2ea04355" },
    ".cm-merge-a .cm-changedText, .cm-deletedChunk .cm-deletedText": { background: "#f8514955" },
    ".cm-collapsedLines": { backgroundColor: "var(--color-bg-panel)", color: "var(--color-text-3)", padding: "5px 5px 5px 10px", cursor: "pointer" },
    ".cm-diffAddedLine": { backgroundColor: "#2ea04326" },
    ".cm-diffRemovedLine": { backgroundColor: "#f8514926" },
    ".cm-diffAddedChange": { background: "#2ea04355" },
    ".cm-diffRemovedChange": { background: "#f8514955" },
    "del.cm-diffRemovedText, ins.cm-diffAddedText": { textDecoration: "none" },
    ".cm-changeGutter": { width: "3px", paddingLeft: "1px" },
    ".cm-diffAddedGutter": { background: "#8f8" },
    ".cm-diffRemovedGutter": { background: "#fa9" },
  },
  { dark: true },
);

function baseExtensions(onViewport?: (view: EditorView) => void): Extension[] {
  return [
    EditorState.lineSeparator.of("\n"),
    EditorState.readOnly.of(true),
    EditorView.editable.of(false),
    theme,
    onViewport ? EditorView.updateListener.of((update) => update.viewportChanged && onViewport(update.view)) : [],
  ];
}

function visibleChunks(chunks: readonly Chunk[], view: EditorView): VisibleChunk[] {
  const { from, to } = view.viewport;
  const visible: VisibleChunk[] = [];
  chunks.forEach((chunk, index) => {
    if (chunk.fromB <= to && chunk.toB >= from) visible.push({ n: index + 1, chunk });
  });
  return visible;
}

/** Mounts the diff into `parent`; `onVisible` hears which change blocks are in view. */
export function mountDiff(
  parent: HTMLElement,
  before: string,
  after: string,
  patch: string,
  layout: "side-by-side" | "unified",
  onVisible: (chunks: VisibleChunk[]) => void,
): DiffEditors {
  const diffConfig = diffConfigFor(patch, before, after);
  if (layout === "side-by-side") {
    let merge: MergeView | null = null;
    const report = (view: EditorView) => merge && onVisible(visibleChunks(merge.chunks, view));
    merge = new MergeView({
      a: { doc: before, extensions: [baseExtensions(), lineNumbers()] },
      b: { doc: after, extensions: [baseExtensions(report), lineNumbers()] },
      parent,
      gutter: true,
      highlightChanges: true,
      collapseUnchanged: COLLAPSE,
      diffConfig,
    });
    report(merge.b);
    return { destroy: () => merge?.destroy() };
  }
  // Texts split at LF only: a string split by the editor would lose the CRs of CRLF lines.
  const chunks = Chunk.build(Text.of(before.split("\n")), Text.of(after.split("\n")), diffConfig);
  const unified = unifiedLayout(before, after, chunks);
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: Text.of(unified.lines),
      extensions: [baseExtensions(), unifiedDiffExtensions(unified, { highlightChanges: true, collapse: COLLAPSE })],
    }),
  });
  onVisible([]);
  return { destroy: () => view.destroy() };
}
