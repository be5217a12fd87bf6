// The bare components the workspace benchmark measures the interface against, put on the
// page's window: a CodeMirror view with the TypeScript mode, as tall as its holder so that it
// scrolls itself as the interface's editor does, and an xterm.js terminal; the interface
// editor's own set-up given to the bare view before typing is timed; and the parse of either
// editor brought to the end of its viewport before typing is timed.
import { javascript } from "@codemirror/lang-javascript";
import { Compartment, EditorState } from "@codemirror/state";
import { EditorView, lineNumbers } from "@codemirror/view";
import { Terminal } from "@xterm/xterm";
import { editorExtensions } from "../ui/src/workspace/editor_extensions";

declare global {
  interface Window {
    bareEditor(text: string, parent: HTMLElement): EditorView;
    withEditorSetUp(editor: HTMLElement): boolean;
    parseToViewEnd(editor: HTMLElement): boolean;
    bareTerminal(parent: HTMLElement): Terminal;
  }
}

const fillHolder = EditorView.theme({ "&": { height: "100%" } });
const setUp = new Compartment();

window.bareEditor = (text, parent) =>
  new EditorView({
    parent,
    state: EditorState.create({ doc: text, extensions: [setUp.of(lineNumbers()), javascript({ typescript: true }), fillHolder] }),
  });

/**
 * Gives the bare view in `editor` the interface editor's own set-up (highlighting, active line,
 * drawn selection, history, bracket matching, find, keys) in place of its line numbers alone, so
 * that a key typed in either editor does the same editor work and the figure weighs what the
 * interface adds around it. Answers whether the view was found.
 */
window.withEditorSetUp = (editor) => {
  const view = EditorView.findFromDOM(editor);
  if (!view) return false;
  const hooks = { save: () => undefined, openFind: () => false, onFindHost: () => undefined, onFindUpdate: () => undefined };
  view.dispatch({ effects: setUp.reconfigure(editorExtensions(hooks)) });
  return true;
};

interface ParseContextLike {
  work(until: number, upto?: number): boolean;
  takeTree(): void;
}

/**
 * Parses the text of the CodeMirror view in `editor` up to the end of its viewport, as the
 * language's own background work would in time. The interface's view comes from its own copy of
 * the packages, whose language state this page cannot name: the state is found among the view
 * state's values by its parse context. Answers whether that context was found.
 */
window.parseToViewEnd = (editor) => {
  const view = EditorView.findFromDOM(editor);
  if (!view) return false;
  const values = (view.state as unknown as { values: unknown[] }).values;
  const language = values.find((value): value is { context: ParseContextLike } => {
    const context = (value as { context?: Partial<ParseContextLike> } | null)?.context;
    return typeof context?.work === "function" && typeof context.takeTree === "function";
  });
  if (!language) return false;
  language.context.work(60_000, view.viewport.to);
  language.context.takeTree();
  return true;
};

window.bareTerminal = (parent) => {
  const terminal = new Terminal({ fontSize: 13, scrollback: 5000 });
  terminal.open(parent);
  return terminal;
};
