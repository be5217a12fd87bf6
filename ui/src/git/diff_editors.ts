// The diff editors: side by side (before | after) or unified (after with the removed lines inline),
// both read-only. Lines split at LF only, so a CR stays content and chunk offsets are offsets in
// the texts as received. The diff computation is bounded and long unchanged stretches collapse.
import { MergeView, unifiedMergeView, type Chunk } from "@codemirror/merge";
import { EditorState, type Extension } from "@codemirror/state";
import { EditorView, lineNumbers } from "@codemirror/view";
import { designTokens } from "../shell/theme/tokens";

export interface VisibleChunk {
  n: number;
  chunk: Chunk;
}

export interface DiffEditors {
  destroy(): void;
}

const DIFF_CONFIG = { scanLimit: 5000, timeout: 1500 };
const COLLAPSE = { margin: 3, minSize: 6 };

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
    ".cm-collapsedLines": { backgroundColor: "var(--color-bg-panel)", color: "var(--color-text-3)" },
  },
  { dark: true },
);

function baseExtensions(onViewport?: (view: EditorView) => void): Extension[] {
  return [
    EditorState.lineSeparator.of("\n"),
    EditorState.readOnly.of(true),
    EditorView.editable.of(false),
    lineNumbers(),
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
  layout: "side-by-side" | "unified",
  onVisible: (chunks: VisibleChunk[]) => void,
): DiffEditors {
  if (layout === "side-by-side") {
    let merge: MergeView | null = null;
    const report = (view: EditorView) => merge && onVisible(visibleChunks(merge.chunks, view));
    merge = new MergeView({
      a: { doc: before, extensions: baseExtensions() },
      b: { doc: after, extensions: baseExtensions(report) },
      parent,
      gutter: true,
      highlightChanges: true,
      collapseUnchanged: COLLAPSE,
      diffConfig: DIFF_CONFIG,
    });
    report(merge.b);
    return { destroy: () => merge?.destroy() };
  }
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: after,
      extensions: [
        ...baseExtensions(),
        unifiedMergeView({ original: before, mergeControls: false, gutter: true, collapseUnchanged: COLLAPSE, diffConfig: DIFF_CONFIG }),
      ],
    }),
  });
  onVisible([]);
  return { destroy: () => view.destroy() };
}
