// The editor's open tabs: files and diffs, each opened once under its key, with the dirty paths
// and the view identity of each tab (a tab that follows a rename keeps its view and its text).
import { goToMode } from "../base/navigation";
import { uiStore } from "../base/store";
import { isUnder } from "./path_rules";

export interface FileTab {
  kind: "file";
  path: string;
}

export interface DiffTab {
  kind: "diff";
  path: string;
  mode: string;
  hash?: string;
  oldPath?: string;
}

export type EditorTab = FileTab | DiffTab;

export interface FilePosition {
  line: number;
  start: number;
  end: number;
}

export interface RevealRequest extends FilePosition {
  path: string;
  nonce: number;
}

export interface EditorState {
  tabs: EditorTab[];
  active: string | null;
  reveal: RevealRequest | null;
  dirty: Set<string>;
  keys: Map<string, string>;
}

let revealNonce = 0;

export function tabKey(tab: EditorTab): string {
  if (tab.kind === "file") return `file:${tab.path}`;
  if (tab.mode === "commit") return `diff:commit:${tab.hash ?? ""}:${tab.path}`;
  return `diff:${tab.mode}:${tab.path}`;
}

/** The identity under which a tab's view lives. */
export function viewIdentity(editor: EditorState, key: string): string {
  return editor.keys.get(key) ?? key;
}

export function editorState(): EditorState {
  return uiStore.getState().editor as unknown as EditorState;
}

function setEditor(change: (editor: EditorState) => Partial<EditorState>): void {
  uiStore.setSlice("editor", (editor) => change(editor as unknown as EditorState) as never);
}

/** Adds the tab when its key is not open yet, makes it active and goes to "codigo". */
export function openTab(tab: EditorTab): void {
  const key = tabKey(tab);
  setEditor((editor) => ({
    tabs: editor.tabs.some((open) => tabKey(open) === key) ? editor.tabs : [...editor.tabs, tab],
    active: key,
  }));
  goToMode("codigo");
}

/** Opens the file's tab; with a position, asks the editor to show that place. */
export function openFile(path: string, position?: FilePosition): void {
  if (position) {
    revealNonce += 1;
    setEditor(() => ({ reveal: { path, ...position, nonce: revealNonce } }));
  }
  openTab({ kind: "file", path });
}

export function activateTab(key: string): void {
  setEditor((editor) => (editor.tabs.some((tab) => tabKey(tab) === key) ? { active: key } : {}));
}

/** The editor without the tabs the test picks; the active one moves to its neighbour. */
export function withoutTabs(editor: EditorState, remove: (tab: EditorTab) => boolean): Partial<EditorState> {
  const tabs = editor.tabs.filter((tab) => !remove(tab));
  if (tabs.length === editor.tabs.length) return {};
  let active = editor.active;
  if (active !== null && !tabs.some((tab) => tabKey(tab) === active)) {
    const index = editor.tabs.findIndex((tab) => tabKey(tab) === active);
    const kept = editor.tabs.slice(0, index).filter((tab) => !remove(tab)).length;
    active = tabs.length === 0 ? null : tabKey(tabs[Math.min(kept, tabs.length - 1)]);
  }
  const removedFiles = editor.tabs.filter((tab) => tab.kind === "file" && remove(tab));
  const dirty = new Set(editor.dirty);
  const keys = new Map(editor.keys);
  for (const tab of removedFiles) {
    dirty.delete(tab.path);
    keys.delete(tabKey(tab));
  }
  return { tabs, active, dirty, keys };
}

export function closeTab(key: string): void {
  setEditor((editor) => withoutTabs(editor, (tab) => tabKey(tab) === key));
}

/** Closes every file tab whose path lies under the path. */
export function closeTabsUnder(path: string): void {
  setEditor((editor) => withoutTabs(editor, (tab) => tab.kind === "file" && isUnder(tab.path, path)));
}

/** The editor after `oldPath` became `newPath`: file tabs, dirty paths, active tab and reveal follow. */
export function renamedEditor(editor: EditorState, oldPath: string, newPath: string): Partial<EditorState> {
  if (oldPath === newPath) return {};
  const moved = (path: string) => newPath + path.slice(oldPath.length);
  const follows = (tab: EditorTab) => tab.kind === "file" && isUnder(tab.path, oldPath);
  const arriving = new Set(editor.tabs.filter(follows).map((tab) => moved(tab.path)));
  const overtaken = (tab: EditorTab) => tab.kind === "file" && !follows(tab) && arriving.has(tab.path);
  const base = { ...editor, ...withoutTabs(editor, overtaken) };

  const keys = new Map(base.keys);
  const tabs = base.tabs.map((tab): EditorTab => {
    if (!follows(tab)) return tab;
    const renamed: FileTab = { kind: "file", path: moved(tab.path) };
    const oldKey = tabKey(tab);
    keys.set(tabKey(renamed), base.keys.get(oldKey) ?? oldKey);
    keys.delete(oldKey);
    return renamed;
  });
  const dirty = new Set<string>();
  for (const path of base.dirty) dirty.add(isUnder(path, oldPath) ? moved(path) : path);
  const activeTab = base.tabs.find((tab) => tabKey(tab) === base.active);
  const active = activeTab && follows(activeTab) ? `file:${moved(activeTab.path)}` : base.active;
  const reveal = base.reveal && isUnder(base.reveal.path, oldPath) ? { ...base.reveal, path: moved(base.reveal.path) } : base.reveal;
  return { tabs, keys, dirty, active, reveal };
}

export function renameTabs(oldPath: string, newPath: string): void {
  setEditor((editor) => renamedEditor(editor, oldPath, newPath));
}

export function setDirty(path: string, flag: boolean): void {
  setEditor((editor) => {
    if (editor.dirty.has(path) === flag) return {};
    const dirty = new Set(editor.dirty);
    if (flag) dirty.add(path);
    else dirty.delete(path);
    return { dirty };
  });
}

export function dirtyCountUnder(path: string): number {
  let count = 0;
  for (const dirty of editorState().dirty) if (isUnder(dirty, path)) count += 1;
  return count;
}

/** Clears the reveal request when it is still the one with this nonce. */
export function clearReveal(nonce: number): void {
  setEditor((editor) => (editor.reveal?.nonce === nonce ? { reveal: null } : {}));
}
