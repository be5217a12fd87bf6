// The diff editors: side by side (before | after, padded to stay aligned) or unified (one document:
// the after text with each block's removed lines just above its added lines), all read-only. Lines
// split at LF only, so a CR stays content and chunk offsets are offsets in the texts as received.
// Long unchanged stretches collapse.
import { EditorState, Text, type Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { designTokens } from "../base/theme/tokens";
import { changeBlocks } from "./change_blocks";
import { firstBlockFrom, splitLayout, unifiedLayout, type DiffSide, type LayoutChunk } from "./diff_layout";
import { diffTexts } from "./diff_texts";
import { diffSideExtensions } from "./diff_side_view";

export interface VisibleChunk {
  n: number;
  chunk: LayoutChunk;
}

export interface DiffEditors {
  destroy(): void;
}

const COLLAPSE = { margin: 3, minSize: 6 };
const COLLAPSED_HEIGHT = 28;

const theme = EditorView.theme(
  {
    "&": { height: "100%", fontSize: "12.5px", backgroundColor: "var(--color-bg-app)", color: "var(--color-text)" },
    "&.cm-focused": { outline: "none" },
    ".cm-scroller": { fontFamily: designTokens.font.editor, lineHeight: "1.5" },
    ".cm-gutters": { backgroundColor: "var(--color-bg-app)", color: "var(--color-text-3)", border: "none" },
    // A fixed height, the one its widget tells the editor before drawing it, so no measure corrects it.
    ".cm-collapsedLines": {
      boxSizing: "border-box",
      height: `${COLLAPSED_HEIGHT}px`,
      lineHeight: "18px",
      backgroundColor: "var(--color-bg-panel)",
      color: "var(--color-text-3)",
      padding: "5px 5px 5px 10px",
      cursor: "pointer",
    },
    ".cm-diffAddedLine": { backgroundColor: "#2ea04326" },
    ".cm-diffRemovedLine": { backgroundColor: "#f8514926" },
    ".cm-diffFillerLine": { background: "repeating-linear-gradient(135deg, transparent 0 4px, #ffffff0d 4px 6px)" },
    ".cm-diffAddedChange": { background: "#2ea04355" },
    ".cm-diffRemovedChange": { background: "#f8514955" },
    "del.cm-diffRemovedText, ins.cm-diffAddedText": { textDecoration: "none" },
    // The numbers keep 3px on their right for the change bar: 2px of colour, 1px apart from the digits' padding.
    ".cm-diffNumbers.cm-lineNumbers .cm-gutterElement": { paddingRight: "6px", minWidth: "23px" },
    ".cm-diffAddedGutter": { boxShadow: "inset -2px 0 #8f8" },
    ".cm-diffRemovedGutter": { boxShadow: "inset -2px 0 #fa9" },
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

/** The change blocks with lines in the editor's viewport, numbered from 1 in the whole diff. */
function visibleChunks(side: DiffSide, view: EditorView): VisibleChunk[] {
  const { doc } = view.state;
  const first = doc.lineAt(view.viewport.from).number;
  const last = doc.lineAt(view.viewport.to).number;
  const visible: VisibleChunk[] = [];
  for (let index = firstBlockFrom(side.blocks, first); index < side.blocks.length && side.blocks[index].firstLine <= last; index += 1) {
    visible.push({ n: index + 1, chunk: side.blocks[index].chunk });
  }
  return visible;
}

const sameChunks = (a: readonly VisibleChunk[], b: readonly VisibleChunk[]) => a.length === b.length && a.every((item, index) => item.n === b[index].n);

/**
 * Keeps the editors' own scrollers at the same height: the one the user scrolls leads and the
 * others follow in the same frame, each then measuring and drawing its own lines in view. Both
 * documents have the same lines at the same heights, so the same offset aligns them line for line.
 */
function mirrorScroll(views: readonly EditorView[]): void {
  for (const view of views) {
    view.scrollDOM.addEventListener("scroll", () => {
      const top = view.scrollDOM.scrollTop;
      for (const other of views) {
        if (other === view || other.scrollDOM.scrollTop === top) continue;
        other.scrollDOM.scrollTop = top;
        other.requestMeasure();
      }
    });
  }
}

/**
 * Runs `run` once the next frame has been painted: a task queued from that frame's animation
 * callbacks runs after its paint. Answers the function that cancels it.
 */
function afterNextPaint(run: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => (timer = setTimeout(run, 0)));
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

/**
 * An editor in `parent`, or built away from the page when `parent` is null: its constructor then
 * forces no style and layout pass of the page, and the caller attaches it. Side by side both
 * editors are attached at once, so the page is laid out once, in the frame that first measures them.
 */
function editor(parent: HTMLElement | null, side: DiffSide, extensions: Extension[]): EditorView {
  return new EditorView({ ...(parent ? { parent } : {}), state: EditorState.create({ doc: Text.of(side.lines), extensions }) });
}

/** Mounts the diff into `parent`; side by side, `onVisible` hears which change blocks are in view. */
export function mountDiff(
  parent: HTMLElement,
  before: string,
  after: string,
  patch: string,
  layout: "side-by-side" | "unified",
  onVisible: (chunks: VisibleChunk[]) => void,
): DiffEditors {
  const texts = diffTexts(before, after);
  const { chunks, changesOf } = changeBlocks(patch, texts);
  if (layout === "unified") {
    const unified = unifiedLayout(texts, chunks);
    const view = editor(parent, unified, [baseExtensions(), diffSideExtensions(unified, { changesOf, collapse: COLLAPSE, collapsedHeight: COLLAPSED_HEIGHT })]);
    return { destroy: () => view.destroy() };
  }
  const split = splitLayout(texts, chunks);
  const frame = document.createElement("div");
  frame.className = "cm-mergeView";
  const row = frame.appendChild(document.createElement("div"));
  row.className = "cm-mergeViewEditors";
  const [wrapA, wrapB] = [row.appendChild(document.createElement("div")), row.appendChild(document.createElement("div"))];
  wrapA.className = wrapB.className = "cm-mergeViewEditor";
  const views: EditorView[] = [];
  const options = (other: number) => ({ changesOf, collapse: COLLAPSE, collapsedHeight: COLLAPSED_HEIGHT, linked: () => [views[other]] });
  let shown: VisibleChunk[] = [];
  // Until the first frame is painted the blocks in view are not told: telling them renders the
  // revert bar, which that frame does not wait for.
  let painted = false;
  const report = (view: EditorView) => {
    if (!painted) return;
    const visible = visibleChunks(split.b, view);
    if (sameChunks(visible, shown)) return;
    shown = visible;
    onVisible(visible);
  };
  views.push(editor(null, split.a, [baseExtensions(), diffSideExtensions(split.a, options(1)), EditorView.editorAttributes.of({ class: "cm-merge-a" })]));
  views.push(editor(null, split.b, [baseExtensions(report), diffSideExtensions(split.b, options(0)), EditorView.editorAttributes.of({ class: "cm-merge-b" })]));
  wrapA.appendChild(views[0].dom);
  wrapB.appendChild(views[1].dom);
  parent.appendChild(frame);
  mirrorScroll(views);
  const cancelReport = afterNextPaint(() => {
    painted = true;
    report(views[1]);
  });
  return {
    destroy: () => {
      cancelReport();
      for (const view of views) view.destroy();
      frame.remove();
    },
  };
}
