import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { FakeShell, settle } from "../../test/fake_shell";
import { CloseConfirmDialog } from "./CloseConfirmDialog";

async function requestClose(shell: FakeShell, payload: unknown) {
  await act(async () => {
    shell.emit("main", "app://close-requested", payload);
    await settle();
  });
}

async function mountDialog() {
  const shell = new FakeShell().install();
  render(<CloseConfirmDialog />);
  await act(() => settle());
  return shell;
}

describe("CloseConfirmDialog", () => {
  it("lists the active processes by kind, with Cancelar focused", async () => {
    const shell = await mountDialog();
    await requestClose(shell, {
      active: [
        { kind: "run", label: "fase 2 de plano.md" },
        { kind: "sessão", label: "planning" },
        { kind: "outro", label: "x" },
      ],
    });
    expect(screen.getByRole("dialog", { name: "Fechar o app com processo ativo?" })).toBeTruthy();
    const lines = screen.getByRole("list", { name: "Processos ativos" }).querySelectorAll("li");
    expect(Array.from(lines).map((line) => [line.dataset.kind, line.textContent])).toEqual([
      ["run", "execução: fase 2 de plano.md"],
      ["sessão", "sessão: planning"],
      ["outro", "outro: x"],
    ]);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Cancelar" }));
  });

  it("a request without a list shows the dialog with an empty list", async () => {
    const shell = await mountDialog();
    await requestClose(shell, {});
    expect(screen.getByRole("list", { name: "Processos ativos" }).children).toHaveLength(0);
  });

  it("Escape cancels: app_close_cancel is called, its failure ignored, the dialog hidden", async () => {
    const shell = await mountDialog();
    shell.fail("app_close_cancel", "falhou");
    await requestClose(shell, { active: [] });
    await act(async () => {
      fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
      await settle();
    });
    expect(shell.callsOf("app_close_cancel")).toHaveLength(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("confirm disables both buttons and Escape; a failure shows its message and allows a retry", async () => {
    const shell = await mountDialog();
    const answers = shell.defer("app_close_confirm");
    await requestClose(shell, { active: [{ kind: "run", label: "r" }] });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Fechar mesmo assim" }));
      await settle();
    });
    const closing = screen.getByRole("button", { name: "encerrando…" }) as HTMLButtonElement;
    expect(closing.disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Cancelar" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(shell.callsOf("app_close_cancel")).toHaveLength(0);

    await act(async () => {
      answers[0].reject("cancelamento expirou");
      await settle();
    });
    expect(screen.getByRole("alert").textContent).toBe("Falha ao encerrar: cancelamento expirou");
    const confirm = screen.getByRole("button", { name: "Fechar mesmo assim" }) as HTMLButtonElement;
    expect(confirm.disabled).toBe(false);
    expect(shell.callsOf("app_close_confirm")).toHaveLength(1);
  });

  it("a new request while open replaces the list and resets the error", async () => {
    const shell = await mountDialog();
    shell.fail("app_close_confirm", "falhou");
    await requestClose(shell, { active: [{ kind: "run", label: "a" }] });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Fechar mesmo assim" }));
      await settle();
    });
    expect(screen.getByRole("alert")).toBeTruthy();
    await requestClose(shell, { active: [{ kind: "sessão", label: "b" }] });
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByRole("list").textContent).toBe("sessão: b");
  });
});
