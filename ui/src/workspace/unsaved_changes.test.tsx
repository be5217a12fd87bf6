import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { FakeShell, settle } from "../test/fake_shell";
import { CloseConfirmDialog } from "../workbench/main/CloseConfirmDialog";
import { uiStore } from "../base/store";
import { EditorArea } from "./EditorArea";
import { openFile, setDirty } from "./editor_tabs";
import { mayLeaveProject } from "./unsaved_prompt";
import { UnsavedChangesDialog } from "./UnsavedChangesDialog";
import { useUnsavedReport } from "./useUnsavedReport";

vi.mock("./FileView", () => ({ default: ({ path }: { path: string }) => <p>{path}</p> }));

function Window() {
  useUnsavedReport();
  return (
    <>
      <EditorArea />
      <UnsavedChangesDialog />
      <CloseConfirmDialog />
    </>
  );
}

function mount() {
  const fake = new FakeShell().install();
  fake.answer("app_set_unsaved_files", null).answer("app_close_cancel", null);
  render(<Window />);
  return fake;
}

beforeEach(() => uiStore.reset());

describe("unsaved text", () => {
  it("closing a dirty tab asks first with Cancelar focused; a clean tab closes at once", async () => {
    const fake = mount();
    act(() => {
      openFile("/p/a.ts");
      openFile("/p/b.ts");
      setDirty("/p/a.ts", true);
    });
    expect(fake.callsOf("app_set_unsaved_files").map((call) => call.args)).toEqual([{ unsaved: true, paths: ["/p/a.ts"] }]);
    act(() => setDirty("/p/b.ts", true));
    act(() => setDirty("/p/b.ts", false));
    expect(document.querySelector('[data-tab-id="file:/p/a.ts"]')!.getAttribute("data-dirty")).toBe("true");

    fireEvent.click(screen.getByRole("button", { name: "Fechar a.ts" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByRole("list").textContent).toBe("a.ts");
    expect(document.activeElement!.getAttribute("data-action")).toBe("cancel");
    await act(async () => {
      fireEvent.click(within(dialog).getByRole("button", { name: "Cancelar" }));
      await settle();
    });
    expect(uiStore.getState().editor.tabs).toHaveLength(2);

    fireEvent.click(screen.getByRole("button", { name: "Fechar a.ts" }));
    await act(async () => {
      fireEvent.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Descartar alterações" }));
      await settle();
    });
    expect(uiStore.getState().editor.tabs).toEqual([{ kind: "file", path: "/p/b.ts" }]);
    expect(fake.callsOf("app_set_unsaved_files").map((call) => call.args)).toEqual([
      { unsaved: true, paths: ["/p/a.ts"] },
      { unsaved: true, paths: ["/p/a.ts", "/p/b.ts"] },
      { unsaved: true, paths: ["/p/a.ts"] },
      { unsaved: false, paths: [] },
    ]);

    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Fechar b.ts" }));
      await settle();
    });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText("Nenhum arquivo aberto. Selecione um arquivo na árvore Arquivos.")).toBeTruthy();
  });

  it("leaving the project asks while files are dirty; the window's close lists them", async () => {
    const fake = mount();
    await expect(mayLeaveProject()).resolves.toBe(true);
    act(() => {
      openFile("/p/a.ts");
      setDirty("/p/a.ts", true);
    });
    let answer: boolean | null = null;
    await act(async () => {
      void mayLeaveProject().then((value) => (answer = value));
      await settle();
    });
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Cancelar" }));
    await act(() => settle());
    expect(answer).toBe(false);

    act(() => fake.emit("main", "app://close-requested", { active: [], unsaved: true }));
    const dialog = screen.getByTestId("close-confirm-dialog");
    expect(within(dialog).getByText("Fechar a janela sem salvar os arquivos?")).toBeTruthy();
    expect(within(dialog).getByRole("list", { name: "Arquivos não salvos" }).textContent).toBe("a.ts");
    expect(within(dialog).queryByRole("list", { name: "Processos ativos" })).toBeNull();
  });
});
