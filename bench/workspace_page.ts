// The bare components the workspace benchmark measures the interface against, put on the
// page's window: a CodeMirror view with the TypeScript mode, and an xterm.js terminal.
import { javascript } from "@codemirror/lang-javascript";
import { EditorState } from "@codemirror/state";
import { EditorView, lineNumbers } from "@codemirror/view";
import { Terminal } from "@xterm/xterm";

declare global {
  interface Window {
    bareEditor(text: string, parent: HTMLElement): EditorView;
    bareTerminal(parent: HTMLElement): Terminal;
  }
}

window.bareEditor = (text, parent) =>
  new EditorView({ parent, state: EditorState.create({ doc: text, extensions: [lineNumbers(), javascript({ typescript: true })] }) });

window.bareTerminal = (parent) => {
  const terminal = new Terminal({ fontSize: 13, scrollback: 5000 });
  terminal.open(parent);
  return terminal;
};
