import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { FakeShell, settle, type Deferred } from "../test/fake_shell";
import { uiStore } from "../base/store";
import { openFile, setDirty } from "./editor_tabs";
import { FilesTab } from "./FilesTab";
import type { TreeNode } from "./tree_node";
import { dir, file } from "../test/tree_nodes";


const TREE = [dir("/p/node_modules", undefined, true), dir("/p/src", [file("/p/src/a.ts"), file("/p/src/b.ts")]), file("/p/README.md")];

function mount(tree: TreeNode[] = TREE) {
  const fake = new FakeShell().install();
  fake.answer("project_watch", null).answer("project_unwatch", null);
  fake.answer("fs_tree", tree);
  render(<FilesTab root="/p" />);
  return fake;
}

const row = (path: string) => document.querySelector<HTMLElement>(`button[data-path="${CSS.escape(path)}"]`);
const click = (path: string) => act(() => void fireEvent.click(row(path)!));

beforeEach(() => {
  uiStore.reset();
  // The page here lays nothing out: the tree's scroller gets a height so its rows render.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("tree-scroller") ? 600 : 0;
  });
});
afterEach(() => vi.restoreAllMocks());

describe("the files tab", () => {
  it("an open ignored folder is listed again once per reload, and a folder opened in it stays open meanwhile", async () => {
    const fake = mount();
    const listings: Deferred[] = fake.defer("fs_list_dir");
    await act(() => settle());
    click("/p/node_modules");
    expect(fake.callsOf("fs_list_dir").map((call) => call.args)).toEqual([{ root: "/p", dir: "/p/node_modules" }]);
    expect(screen.getByText("Carregando…")).toBeTruthy();
    await act(async () => {
      listings[0].resolve([dir("/p/node_modules/lib", undefined, true)]);
      await settle();
    });
    click("/p/node_modules/lib");
    await act(async () => {
      listings[1].resolve([file("/p/node_modules/lib/x.js")]);
      await settle();
    });
    expect(row("/p/node_modules/lib/x.js")).not.toBeNull();

    await act(async () => {
      fake.emit("main", "fs://tree-changed", { root: "/p" });
      await settle();
    });
    expect(fake.callsOf("fs_list_dir")).toHaveLength(3);
    expect(uiStore.getState().files.expanded.has("/p/node_modules/lib")).toBe(true);
    await act(async () => {
      listings[2].resolve([dir("/p/node_modules/lib", undefined, true)]);
      await settle();
    });
    expect(fake.callsOf("fs_list_dir").map((call) => (call.args as { dir: string }).dir)).toEqual([
      "/p/node_modules",
      "/p/node_modules/lib",
      "/p/node_modules",
      "/p/node_modules/lib",
    ]);
    expect(uiStore.getState().files.expanded.has("/p/node_modules/lib")).toBe(true);
  });

  it("a new file goes into the selected folder; bad names are refused in order; leaving with a bad name cancels quietly", async () => {
    const fake = mount();
    fake.answer("fs_create_file", "/p/src/c.ts");
    await act(() => settle());
    click("/p/src");
    fireEvent.click(document.querySelector('[data-action="new-file"]')!);
    const input = () => screen.queryByLabelText("Nome do item") as HTMLInputElement | null;
    for (const [name, message] of [
      ["  ", "Informe um nome."],
      ["a/b", "O nome não pode conter / nem \\."],
      ["a.ts", "Já existe um item com esse nome nesta pasta."],
    ]) {
      fireEvent.change(input()!, { target: { value: name } });
      fireEvent.keyDown(input()!, { key: "Enter" });
      expect(screen.getByRole("alert").textContent).toBe(message);
    }
    fireEvent.change(input()!, { target: { value: " c.ts " } });
    await act(async () => {
      fireEvent.keyDown(input()!, { key: "Enter" });
      await settle();
    });
    expect(fake.callsOf("fs_create_file")[0].args).toEqual({ root: "/p", parent: "/p/src", name: "c.ts" });
    expect(input()).toBeNull();
    expect(fake.callsOf("fs_tree")).toHaveLength(2);

    fireEvent.click(document.querySelector('[data-action="new-folder"]')!);
    fireEvent.change(input()!, { target: { value: ".." } });
    await act(async () => {
      fireEvent.blur(input()!);
      await settle();
    });
    expect(input()).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(fake.callsOf("fs_create_dir")).toHaveLength(0);
  });

  it("deleting a folder warns of its dirty open files and closes their tabs; an unchanged rename calls nothing", async () => {
    const fake = mount();
    fake.answer("fs_delete", null);
    await act(() => settle());
    openFile("/p/src/a.ts");
    openFile("/p/src/b.ts");
    openFile("/p/README.md");
    setDirty("/p/src/a.ts", true);
    setDirty("/p/src/b.ts", true);

    fireEvent.contextMenu(row("/p/README.md")!);
    fireEvent.click(document.querySelector('[data-item="rename"]')!);
    await act(async () => {
      fireEvent.keyDown(screen.getByLabelText("Nome do item"), { key: "Enter" });
      await settle();
    });
    expect(fake.callsOf("fs_rename")).toHaveLength(0);

    fireEvent.contextMenu(row("/p/src")!);
    expect(screen.getByRole("menu").getAttribute("aria-label")).toBe("Ações de src");
    fireEvent.click(document.querySelector('[data-item="delete"]')!);
    const dialog = document.querySelector('[data-dialog="delete-entry"]')!;
    expect(dialog.querySelector('[data-warning="dirty"]')!.textContent).toBe("2 arquivo(s) aberto(s) com alterações não salvas serão perdidos.");
    expect(dialog.querySelector('[data-warning="folder"]')).not.toBeNull();
    expect(document.activeElement).toBe(dialog.querySelector('[data-action="cancel"]'));
    await act(async () => {
      fireEvent.click(dialog.querySelector('[data-action="confirm"]')!);
      await settle();
    });
    expect(fake.callsOf("fs_delete")[0].args).toEqual({ root: "/p", path: "/p/src" });
    expect(uiStore.getState().editor.tabs).toEqual([{ kind: "file", path: "/p/README.md" }]);
    expect(uiStore.getState().editor.dirty.size).toBe(0);
  });
});
