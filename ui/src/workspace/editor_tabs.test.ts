import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import {
  closeTab,
  closeTabsUnder,
  dirtyCountUnder,
  editorState,
  openFile,
  openTab,
  renameTabs,
  setDirty,
  tabKey,
  type EditorTab,
} from "./editor_tabs";

const file = (path: string): EditorTab => ({ kind: "file", path });
const keys = () => editorState().tabs.map(tabKey);

function open(...paths: string[]) {
  for (const path of paths) openFile(path);
}

beforeEach(() => uiStore.reset());

describe("tab keys", () => {
  it.each([
    [file("/p/a.ts"), "file:/p/a.ts"],
    [{ kind: "diff", mode: "staged", path: "/p/a.ts" } as EditorTab, "diff:staged:/p/a.ts"],
    [{ kind: "diff", mode: "commit", hash: "abc", path: "/p/a.ts" } as EditorTab, "diff:commit:abc:/p/a.ts"],
  ])("%j is %s", (tab, key) => {
    expect(tabKey(tab)).toBe(key);
  });

  it("a tab opens once and becomes active in the code mode", () => {
    open("/p/a", "/p/b");
    openTab({ kind: "diff", mode: "unstaged", path: "/p/a" });
    openFile("/p/a");
    expect(keys()).toEqual(["file:/p/a", "file:/p/b", "diff:unstaged:/p/a"]);
    expect(editorState().active).toBe("file:/p/a");
    expect(uiStore.getState().ui.mode).toBe("codigo");
  });
});

describe("closing tabs", () => {
  it.each([
    ["the active middle tab gives way to the one taking its place", ["/p/a", "/p/b", "/p/c"], "file:/p/b", "file:/p/b", "file:/p/c"],
    ["the active last tab gives way to the new last", ["/p/a", "/p/b", "/p/c"], "file:/p/c", "file:/p/c", "file:/p/b"],
    ["another tab keeps the active one", ["/p/a", "/p/b"], "file:/p/a", "file:/p/b", "file:/p/b"],
    ["the only tab leaves none active", ["/p/a"], "file:/p/a", "file:/p/a", null],
  ])("%s", (_, paths, close, active, after) => {
    open(...paths);
    uiStore.setSlice("editor", { active });
    closeTab(close);
    expect(editorState().active).toBe(after);
  });

  it("closing a folder's tabs drops their dirty marks and keeps the others", () => {
    open("/p/d/a", "/p/d/b", "/p/db", "/p/x");
    setDirty("/p/d/a", true);
    setDirty("/p/d/b", true);
    setDirty("/p/x", true);
    expect(dirtyCountUnder("/p/d")).toBe(2);
    uiStore.setSlice("editor", { active: "file:/p/d/b" });
    closeTabsUnder("/p/d");
    expect(keys()).toEqual(["file:/p/db", "file:/p/x"]);
    expect(editorState().active).toBe("file:/p/db");
    expect([...editorState().dirty]).toEqual(["/p/x"]);
  });
});

describe("renaming under open tabs", () => {
  it("a folder rename moves its tabs, keeps their views and dirty marks, and closes a tab already at a new path", () => {
    open("/p/new/a", "/p/old/a", "/p/old/b", "/p/other");
    setDirty("/p/old/a", true);
    setDirty("/p/new/a", true);
    uiStore.setSlice("editor", { active: "file:/p/old/b", reveal: { path: "/p/old/b", line: 2, start: 0, end: 1, nonce: 7 } });
    renameTabs("/p/old", "/p/new");
    const editor = editorState();
    expect(keys()).toEqual(["file:/p/new/a", "file:/p/new/b", "file:/p/other"]);
    expect(editor.keys.get("file:/p/new/a")).toBe("file:/p/old/a");
    expect(editor.keys.get("file:/p/new/b")).toBe("file:/p/old/b");
    expect([...editor.dirty]).toEqual(["/p/new/a"]);
    expect(editor.active).toBe("file:/p/new/b");
    expect(editor.reveal).toMatchObject({ path: "/p/new/b", nonce: 7 });
  });

  it("a second rename keeps the first identity; renaming to the same path changes nothing", () => {
    open("/p/a");
    renameTabs("/p/a", "/p/b");
    renameTabs("/p/b", "/p/c");
    expect(editorState().keys.get("file:/p/c")).toBe("file:/p/a");
    const before = editorState();
    renameTabs("/p/c", "/p/c");
    expect(editorState().tabs).toBe(before.tabs);
    expect(editorState().keys).toBe(before.keys);
  });
});
