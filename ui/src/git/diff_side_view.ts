// The extensions of one diff editor over a `DiffSide` document: removed and added lines marked (as
// <del> and <ins>, so screen readers tell them apart), their changed characters highlighted, filler
// lines shaded, the text's own line numbers with the change bar beside them, and long unchanged
// stretches collapsed. Line and character marks are built for the visible lines only, so the cost
// of a frame does not grow with the number or size of the change blocks.
import { RangeSetBuilder, StateEffect, StateField, type Extension, type Range } from "@codemirror/state";
import { Decoration, EditorView, GutterMarker, ViewPlugin, WidgetType, gutter, type DecorationSet, type ViewUpdate } from "@codemirror/view";
import { translate } from "../base/translate";
import { firstBlockFrom, type BlockSpan, type DiffSide, type LayoutChange, type LayoutChunk } from "./diff_layout";

export interface CollapseConfig {
  margin: number;
  minSize: number;
}

export interface DiffSideOptions {
  /** A block's character-level changes, highlighted inside its lines. */
  changesOf: (chunk: LayoutChunk) => readonly LayoutChange[];
  collapse: CollapseConfig | null;
  /** The height in pixels the collapsed-lines bar is drawn with. */
  collapsedHeight: number;
  /** The editors showing the other side, which expand the same unchanged lines. */
  linked?: () => EditorView[];
}

const lineMarks = [null, Decoration.line({ class: "cm-diffRemovedLine" }), Decoration.line({ class: "cm-diffAddedLine" }), Decoration.line({ class: "cm-diffFillerLine" })];
const spanMarks = { a: Decoration.mark({ tagName: "del", class: "cm-diffRemovedText" }), b: Decoration.mark({ tagName: "ins", class: "cm-diffAddedText" }) };
const changeMarks = { a: Decoration.mark({ class: "cm-diffRemovedChange" }), b: Decoration.mark({ class: "cm-diffAddedChange" }) };
/** A span changed from end to end: one element carrying both marks, instead of the change nested in the span. */
const changedSpanMarks = {
  a: Decoration.mark({ tagName: "del", class: "cm-diffRemovedText cm-diffRemovedChange" }),
  b: Decoration.mark({ tagName: "ins", class: "cm-diffAddedText cm-diffAddedChange" }),
};

/** A line's number in its own text (empty for none) and, on a removed or added line, the change bar beside it. */
class LineNumberMarker extends GutterMarker {
  constructor(
    readonly number: string,
    readonly elementClass: string,
  ) {
    super();
  }
  eq(other: LineNumberMarker) {
    return this.number === other.number && this.elementClass === other.elementClass;
  }
  toDOM() {
    return document.createTextNode(this.number);
  }
}
const barClasses = ["", "cm-diffRemovedGutter", "cm-diffAddedGutter", ""];

/** The width the number column keeps: the widest number a document of `lines` lines could show. */
function widestNumber(lines: number): string {
  let widest = 9;
  while (widest < lines) widest = widest * 10 + 9;
  return String(widest);
}

/** Adds `mark` over [from, to) clipped to the visible range [viewFrom, viewTo). */
function addClipped(marks: Range<Decoration>[], mark: Decoration, from: number, to: number, viewFrom: number, viewTo: number): void {
  const start = Math.max(from, viewFrom);
  const end = Math.min(to, viewTo);
  if (start < end) marks.push(mark.range(start, end));
}

function addSpanMarks(marks: Range<Decoration>[], changes: readonly LayoutChange[], span: BlockSpan, from: number, to: number): void {
  const whole = changes.some((change) => {
    const [start, end] = span.text === "a" ? [change.fromA, change.toA] : [change.fromB, change.toB];
    return start <= 0 && span.from + end >= span.to;
  });
  if (whole) {
    addClipped(marks, changedSpanMarks[span.text], span.from, span.to, from, to);
    return;
  }
  addClipped(marks, spanMarks[span.text], span.from, span.to, from, to);
  for (const change of changes) {
    const [start, end] = span.text === "a" ? [change.fromA, change.toA] : [change.fromB, change.toB];
    addClipped(marks, changeMarks[span.text], span.from + start, Math.min(span.from + end, span.to), from, to);
  }
}

/** The marks of one visible range [from, to): each line's kind, and the blocks' removed, added and changed text. */
function rangeMarks(view: EditorView, side: DiffSide, changesOf: DiffSideOptions["changesOf"], from: number, to: number, marks: Range<Decoration>[]): void {
  const { doc } = view.state;
  const firstLine = doc.lineAt(from).number;
  const lastLine = doc.lineAt(to).number;
  for (let number = firstLine; number <= lastLine; number += 1) {
    const mark = lineMarks[side.kinds[number - 1]];
    if (mark) marks.push(mark.range(doc.line(number).from));
  }
  for (let index = firstBlockFrom(side.blocks, firstLine); index < side.blocks.length && side.blocks[index].firstLine <= lastLine; index += 1) {
    const { chunk, spans } = side.blocks[index];
    for (const span of spans) addSpanMarks(marks, changesOf(chunk), span, from, to);
  }
}

function visibleMarks(view: EditorView, side: DiffSide, changesOf: DiffSideOptions["changesOf"]): DecorationSet {
  const marks: Range<Decoration>[] = [];
  for (const { from, to } of view.visibleRanges) rangeMarks(view, side, changesOf, from, to, marks);
  return Decoration.set(marks, true);
}

/** Expands the collapsed unchanged lines starting at this line number. */
const expandCollapsed = StateEffect.define<number>();

class CollapsedLinesWidget extends WidgetType {
  constructor(
    readonly lines: number,
    readonly height: number,
    readonly linked: () => EditorView[],
  ) {
    super();
  }
  eq(other: CollapsedLinesWidget) {
    return other.lines === this.lines;
  }
  toDOM(view: EditorView) {
    const dom = document.createElement("div");
    dom.setAttribute("role", "button");
    dom.className = "cm-collapsedLines";
    dom.textContent = translate("git.diff.unchangedLines", { count: this.lines });
    dom.addEventListener("click", () => {
      const effects = expandCollapsed.of(view.state.doc.lineAt(view.posAtDOM(dom)).number);
      for (const target of [view, ...this.linked()]) target.dispatch({ effects });
    });
    return dom;
  }
  ignoreEvent(event: Event) {
    return event instanceof MouseEvent;
  }
  get estimatedHeight() {
    return this.height;
  }
}

/** The unchanged runs longer than `minSize` lines once `margin` lines stay shown at each side of a change. */
function collapsedRanges(
  side: DiffSide,
  { margin, minSize }: CollapseConfig,
  height: number,
  linked: () => EditorView[],
): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  const total = side.kinds.length;
  const runs = side.contextRuns;
  // An index loop: the editors are built once per diff, before this code is optimised, and an
  // unoptimised for-of with destructuring costs an iterator per run (thousands in a large diff).
  for (let index = 0; index < runs.length; index += 1) {
    const run = runs[index];
    const from = run[0] === 1 ? 1 : run[0] + margin;
    const to = run[1] === total ? run[1] : run[1] - margin;
    if (to - from + 1 < minSize) continue;
    builder.add(side.contextLine(from)!.from, side.contextLine(to)!.to, Decoration.replace({ widget: new CollapsedLinesWidget(to - from + 1, height, linked), block: true }));
  }
  return builder.finish();
}

/** The editor extensions that show `side` (whose lines are the editor's document) as one side of a diff. */
export function diffSideExtensions(side: DiffSide, options: DiffSideOptions): Extension[] {
  const linked = options.linked ?? (() => []);
  const marks = ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = visibleMarks(view, side, options.changesOf);
      }
      update(update: ViewUpdate) {
        if (update.viewportChanged || update.docChanged) this.decorations = visibleMarks(update.view, side, options.changesOf);
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
  const collapsed = StateField.define<DecorationSet>({
    create: () => (options.collapse ? collapsedRanges(side, options.collapse, options.collapsedHeight, linked) : Decoration.none),
    update(deco, transaction) {
      deco = deco.map(transaction.changes);
      for (const effect of transaction.effects) {
        if (!effect.is(expandCollapsed)) continue;
        const start = transaction.state.doc.line(effect.value).from;
        deco = deco.update({ filter: (from) => from !== start });
      }
      return deco;
    },
    provide: (field) => EditorView.decorations.from(field),
  });
  // One gutter for the numbers and the change bar: a single element per line to build, lay out and paint.
  const numberGutter = gutter({
    class: "cm-lineNumbers cm-diffNumbers",
    lineMarker: (view, line) => {
      const number = view.state.doc.lineAt(line.from).number;
      const shown = side.numberOf(number);
      return new LineNumberMarker(shown === 0 ? "" : String(shown), barClasses[side.kinds[number - 1]]);
    },
    initialSpacer: (view) => new LineNumberMarker(widestNumber(view.state.doc.lines), ""),
  });
  return [
    numberGutter,
    marks,
    collapsed,
  ];
}
