// The unified diff editor's extensions over a `unifiedLayout` document: removed and added lines
// marked (as <del> and <ins>, so screen readers tell them apart), their changed characters
// highlighted, the after text's line numbers, a change gutter, and long unchanged stretches
// collapsed. Line and character marks are built for the visible lines only, so the cost of a frame
// does not grow with the number or size of the change blocks.
import { RangeSetBuilder, StateEffect, StateField, type Extension, type Range } from "@codemirror/state";
import { Decoration, EditorView, GutterMarker, ViewPlugin, WidgetType, gutter, lineNumbers, type DecorationSet, type ViewUpdate } from "@codemirror/view";
import type { UnifiedBlock, UnifiedLayout } from "./unified_layout";

export interface CollapseConfig {
  margin: number;
  minSize: number;
}

const lineMarks = [null, Decoration.line({ class: "cm-diffRemovedLine" }), Decoration.line({ class: "cm-diffAddedLine" })];
const removedText = Decoration.mark({ tagName: "del", class: "cm-diffRemovedText" });
const addedText = Decoration.mark({ tagName: "ins", class: "cm-diffAddedText" });
const removedChange = Decoration.mark({ class: "cm-diffRemovedChange" });
const addedChange = Decoration.mark({ class: "cm-diffAddedChange" });

class ChangeGutterMarker extends GutterMarker {
  constructor(readonly elementClass: string) {
    super();
  }
}
const gutterMarks = [null, new ChangeGutterMarker("cm-diffRemovedGutter"), new ChangeGutterMarker("cm-diffAddedGutter")];

/** Index of the first block whose lines reach `line` or come after it. */
function firstBlockFrom(blocks: readonly UnifiedBlock[], line: number): number {
  let low = 0;
  let high = blocks.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (blocks[middle].lastLine < line) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** Adds `mark` over [from, to) clipped to the visible range [viewFrom, viewTo). */
function addClipped(marks: Range<Decoration>[], mark: Decoration, from: number, to: number, viewFrom: number, viewTo: number): void {
  const start = Math.max(from, viewFrom);
  const end = Math.min(to, viewTo);
  if (start < end) marks.push(mark.range(start, end));
}

/** The marks of one visible range [from, to): each line's kind, and the blocks' removed, added and changed text. */
function rangeMarks(view: EditorView, layout: UnifiedLayout, highlightChanges: boolean, from: number, to: number, marks: Range<Decoration>[]): void {
  const { doc } = view.state;
  const firstLine = doc.lineAt(from).number;
  const lastLine = doc.lineAt(to).number;
  for (let number = firstLine; number <= lastLine; number += 1) {
    const mark = lineMarks[layout.kinds[number - 1]];
    if (mark) marks.push(mark.range(doc.line(number).from));
  }
  for (let index = firstBlockFrom(layout.blocks, firstLine); index < layout.blocks.length && layout.blocks[index].firstLine <= lastLine; index += 1) {
    const { chunk, removedAt, removedTo, addedAt, addedTo } = layout.blocks[index];
    addClipped(marks, removedText, removedAt, removedTo, from, to);
    addClipped(marks, addedText, addedAt, addedTo, from, to);
    if (!highlightChanges) continue;
    for (const change of chunk.changes) {
      addClipped(marks, removedChange, removedAt + change.fromA, Math.min(removedAt + change.toA, removedTo), from, to);
      addClipped(marks, addedChange, addedAt + change.fromB, Math.min(addedAt + change.toB, addedTo), from, to);
    }
  }
}

function visibleMarks(view: EditorView, layout: UnifiedLayout, highlightChanges: boolean): DecorationSet {
  const marks: Range<Decoration>[] = [];
  for (const { from, to } of view.visibleRanges) rangeMarks(view, layout, highlightChanges, from, to, marks);
  return Decoration.set(marks, true);
}

const expandCollapsed = StateEffect.define<number>({ map: (position, changes) => changes.mapPos(position) });

class CollapsedLinesWidget extends WidgetType {
  constructor(readonly lines: number) {
    super();
  }
  eq(other: CollapsedLinesWidget) {
    return other.lines === this.lines;
  }
  toDOM(view: EditorView) {
    const dom = document.createElement("div");
    dom.setAttribute("role", "button");
    dom.className = "cm-collapsedLines";
    dom.textContent = view.state.phrase("$ unchanged lines", this.lines);
    dom.addEventListener("click", () => view.dispatch({ effects: expandCollapsed.of(view.posAtDOM(dom)) }));
    return dom;
  }
  ignoreEvent(event: Event) {
    return event instanceof MouseEvent;
  }
  get estimatedHeight() {
    return 27;
  }
}

/** The unchanged runs longer than `minSize` lines once `margin` lines stay shown at each side of a change. */
function collapsedRanges(layout: UnifiedLayout, lineFrom: (line: number) => number, lineTo: (line: number) => number, { margin, minSize }: CollapseConfig): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  const total = layout.kinds.length;
  for (const [first, last] of layout.contextRuns) {
    const from = first === 1 ? 1 : first + margin;
    const to = last === total ? last : last - margin;
    if (to - from + 1 < minSize) continue;
    builder.add(lineFrom(from), lineTo(to), Decoration.replace({ widget: new CollapsedLinesWidget(to - from + 1), block: true }));
  }
  return builder.finish();
}

/** The editor extensions that show `layout` (whose text is the editor's document) as a unified diff. */
export function unifiedDiffExtensions(layout: UnifiedLayout, options: { highlightChanges: boolean; collapse: CollapseConfig | null }): Extension[] {
  const marks = ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = visibleMarks(view, layout, options.highlightChanges);
      }
      update(update: ViewUpdate) {
        if (update.viewportChanged || update.docChanged) this.decorations = visibleMarks(update.view, layout, options.highlightChanges);
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
  const collapsed = StateField.define<DecorationSet>({
    create: (state) =>
      options.collapse ? collapsedRanges(layout, (line) => state.doc.line(line).from, (line) => state.doc.line(line).to, options.collapse) : Decoration.none,
    update(deco, transaction) {
      deco = deco.map(transaction.changes);
      for (const effect of transaction.effects) if (effect.is(expandCollapsed)) deco = deco.update({ filter: (from) => from !== effect.value });
      return deco;
    },
    provide: (field) => EditorView.decorations.from(field),
  });
  return [
    lineNumbers({
      // Removed lines have no number in the after text; past the layout's lines is the gutter's width probe.
      formatNumber: (line) => (line <= layout.afterLines.length ? (layout.afterLines[line - 1] === 0 ? "" : String(layout.afterLines[line - 1])) : String(line)),
    }),
    gutter({ class: "cm-changeGutter", lineMarker: (view, line) => gutterMarks[layout.kinds[view.state.doc.lineAt(line.from).number - 1]] }),
    marks,
    collapsed,
    EditorView.editorAttributes.of({ class: "cm-unifiedDiff" }),
  ];
}
