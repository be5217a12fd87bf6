// Opening files and diffs as editor tabs: the tab is added once, made active, and the window
// goes to the mode "codigo".
import { goToMode } from "../shell/navigation";
import { uiStore } from "../shell/store";

export interface FileTab {
  kind: "file";
  path: string;
}

export interface FilePosition {
  line: number;
  start: number;
  end: number;
}

let revealNonce = 0;

export function tabKey(tab: FileTab): string {
  return `file:${tab.path}`;
}

/** Adds the tab when its key is not open yet, makes it active and goes to "codigo". */
export function openTab(tab: FileTab): void {
  const key = tabKey(tab);
  uiStore.setSlice("editor", (editor) => ({
    tabs: editor.tabs.some((open) => tabKey(open as FileTab) === key) ? editor.tabs : [...editor.tabs, tab],
    active: key,
  }));
  goToMode("codigo");
}

/** Opens the file's tab; with a position, asks the editor to show that place. */
export function openFile(path: string, position?: FilePosition): void {
  if (position) {
    revealNonce += 1;
    uiStore.setSlice("editor", { reveal: { path, ...position, nonce: revealNonce } });
  }
  openTab({ kind: "file", path });
}
