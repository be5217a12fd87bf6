// The bare read-only CodeMirror editor the git-views benchmark measures the diff view against,
// added to the page once it has loaded (CodeMirror needs the document's body).
import { EditorState } from "@codemirror/state";
import { EditorView, lineNumbers } from "@codemirror/view";

declare global {
  interface Window {
    barePainted(text: string, parent: HTMLElement): Promise<number>;
  }
}

window.barePainted = async (text, parent) => {
  const t0 = performance.now();
  new EditorView({ parent, state: EditorState.create({ doc: text, extensions: [lineNumbers(), EditorState.readOnly.of(true), EditorView.editable.of(false)] }) });
  const painted = await window.paintedWhen(() => parent.querySelector(".cm-line") !== null);
  return painted - t0;
};
