// The code editor of one file view: a CodeMirror view over the buffer's document, with the
// language mode of the file's name loaded on first use. A document given from outside that is
// not the view's own (a reload) replaces the whole text.
import { LanguageDescription } from "@codemirror/language";
import { languages } from "@codemirror/language-data";
import { openSearchPanel } from "@codemirror/search";
import { Annotation, Compartment, EditorSelection, EditorState, type Text } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { useEffect, useImperativeHandle, useRef, type Ref } from "react";
import { editorExtensions } from "./editor_extensions";
import { clampRevealPlace, type RevealPlace } from "./reveal_place";

/** Marks the replacement of the whole text by a document given from outside. */
const fromOutside = Annotation.define<boolean>();

export interface CodeEditorHandle {
  view(): EditorView | null;
  openFind(): void;
  /** Gives the editor the keyboard at its cursor; answers whether it holds it. */
  focus(): boolean;
  reveal(place: RevealPlace): void;
  /** Inserts text typed before the editor could take it at the cursor, as typing would; the caret ends `caret` characters into it. */
  typeHeld(text: string, caret: number): void;
}

export interface CodeEditorProps {
  name: string;
  doc: Text;
  readOnly: boolean;
  label: string;
  onChange: (doc: Text) => void;
  onSave: () => void;
  onFindHost: (host: HTMLElement | null) => void;
  onFindUpdate: () => void;
  ref?: Ref<CodeEditorHandle>;
}

export default function CodeEditor(props: CodeEditorProps) {
  const { name, doc, readOnly, label, ref } = props;
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const compartments = useRef({ language: new Compartment(), readOnly: new Compartment(), label: new Compartment() });

  useEffect(() => {
    const { language, readOnly: readOnlyPart, label: labelPart } = compartments.current;
    const created = new EditorView({
      parent: host.current!,
      state: EditorState.create({
        doc,
        extensions: [
          editorExtensions({
            save: () => latest.current.onSave(),
            openFind: (target) => openSearchPanel(target),
            onFindHost: (element) => latest.current.onFindHost(element),
            onFindUpdate: () => latest.current.onFindUpdate(),
          }),
          language.of([]),
          readOnlyPart.of(readOnlyExtensions(readOnly)),
          labelPart.of(EditorView.contentAttributes.of({ "aria-label": label })),
          EditorView.updateListener.of((update) => {
            if (!update.docChanged || update.transactions.some((tr) => tr.annotation(fromOutside))) return;
            latest.current.onChange(update.state.doc);
          }),
        ],
      }),
    });
    view.current = created;
    return () => {
      created.destroy();
      view.current = null;
    };
    // The view is made once; later changes of the props are dispatched below.
  }, []);

  useEffect(() => {
    const current = view.current;
    if (!current || current.state.doc === doc) return;
    current.dispatch({ changes: { from: 0, to: current.state.doc.length, insert: doc }, annotations: fromOutside.of(true) });
  }, [doc]);

  useEffect(() => {
    view.current?.dispatch({ effects: compartments.current.readOnly.reconfigure(readOnlyExtensions(readOnly)) });
  }, [readOnly]);

  useEffect(() => {
    view.current?.dispatch({
      effects: compartments.current.label.reconfigure(EditorView.contentAttributes.of({ "aria-label": label })),
    });
  }, [label]);

  useEffect(() => {
    let cancelled = false;
    const description = LanguageDescription.matchFilename(languages, name);
    if (!description) {
      view.current?.dispatch({ effects: compartments.current.language.reconfigure([]) });
      return;
    }
    description.load().then(
      (support) => {
        if (!cancelled) view.current?.dispatch({ effects: compartments.current.language.reconfigure(support) });
      },
      () => undefined,
    );
    return () => {
      cancelled = true;
    };
  }, [name]);

  useImperativeHandle(ref, () => ({
    view: () => view.current,
    focus() {
      const target = view.current;
      if (!target) return false;
      target.focus();
      return target.hasFocus;
    },
    openFind() {
      if (view.current) openSearchPanel(view.current);
    },
    typeHeld(text, caret) {
      const target = view.current;
      if (!target || text === "" || target.state.readOnly) return;
      const { from, to } = target.state.selection.main;
      target.dispatch({
        changes: { from, to, insert: text },
        selection: { anchor: from + Math.min(Math.max(caret, 0), text.length) },
        userEvent: "input.type",
        scrollIntoView: true,
      });
    },
    reveal(place) {
      const target = view.current;
      if (!target) return;
      const lines = target.state.doc;
      const clamped = clampRevealPlace(lines.lines, (number) => lines.line(number).length, place);
      const line = lines.line(clamped.line);
      const range = EditorSelection.range(line.from + clamped.start, line.from + clamped.end);
      target.dispatch({ selection: EditorSelection.create([range]), effects: EditorView.scrollIntoView(range, { y: "center" }) });
      target.focus();
    },
  }), []);

  return <div ref={host} className="code-editor" />;
}

function readOnlyExtensions(readOnly: boolean) {
  return readOnly ? [EditorState.readOnly.of(true), EditorView.editable.of(false)] : [];
}
