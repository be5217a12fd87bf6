import { beforeEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { FakeShell, settle } from "../../test/fake_shell";
import { uiStore } from "../../base/store";
import { WelcomeScreen } from "./WelcomeScreen";

function host(recent: string[], runs: object[] = []) {
  const fake = new FakeShell().install();
  fake.answer("projects_recent", recent.map((path, index) => ({ path, lastOpenedAt: 10 - index })));
  fake.answer("history_list", { runs, sessions: [] });
  return fake;
}

async function mount() {
  render(<WelcomeScreen />);
  await act(() => settle(20));
}

describe("WelcomeScreen", () => {
  beforeEach(() => uiStore.reset());

  it("with no recent projects shows the empty text and no options", async () => {
    host([]);
    await mount();
    const recent = screen.getByTestId("welcome-recent");
    expect(recent.textContent).toContain("Nenhum projeto recente. Abra uma pasta ou comece uma ideia nova.");
    expect(within(recent).queryByRole("button")).toBeNull();
  });

  it("each recent project says where its last build stopped", async () => {
    host(["/home/ana/loja", "/home/ana/blog"], [
      { runId: "r1", projectPath: "/home/ana/loja", startedAt: 5, endedAt: 9, status: "finished", input: ".spec/features/carrinho/PHASES.md" },
      { runId: "r2", projectPath: "/home/ana/loja", startedAt: 8, endedAt: 9, status: "finished", input: ".spec/features/login/PHASES.md" },
    ]);
    await mount();
    const rows = screen.getAllByTestId("welcome-recent-where").map((row) => row.textContent);
    expect(rows).toEqual(["Parou em login", "Nenhuma construção ainda"]);
    expect(screen.getByRole("button", { name: "Abrir loja" }).textContent).toContain("Concluída");
  });

  it("the options menu removes a project from the recent list", async () => {
    const fake = host(["/home/ana/loja"]);
    fake.answer("projects_remove", null);
    await mount();
    act(() => screen.getByRole("button", { name: "Opções de loja" }).click());
    fake.answer("projects_recent", []);
    await act(async () => {
      screen.getByRole("menuitem", { name: "Remover dos recentes" }).click();
      await settle(20);
    });
    expect(fake.callsOf("projects_remove")[0].args).toEqual({ path: "/home/ana/loja" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.getByTestId("welcome-recent").textContent).toContain("Nenhum projeto recente");
  });

  it("a name of spaces keeps the new-idea button disabled with its reason", async () => {
    host([]);
    await mount();
    const card = screen.getByTestId("welcome-new");
    act(() => void fireEvent.change(within(card).getByRole("textbox", { name: "Nome da pasta" }), { target: { value: "   " } }));
    const submit = within(card).getByRole("button", { name: "Escolher onde criar" });
    expect(submit.getAttribute("aria-disabled")).toBe("true");
    expect(submit.title).toBe("Digite o nome da pasta");
  });

  it("a refused folder creation swaps in the empty-folder card and shows the message", async () => {
    const fake = host([]);
    fake.queueDialog("/home/ana").fail("fs_create_dir", "a pasta já existe");
    await mount();
    const card = screen.getByTestId("welcome-new");
    act(() => void fireEvent.change(within(card).getByRole("textbox"), { target: { value: "loja" } }));
    await act(async () => {
      fireEvent.submit(card.querySelector("form")!);
      await settle(20);
    });
    expect(screen.queryByTestId("welcome-new")).toBeNull();
    expect(screen.getByTestId("welcome-empty-folder").textContent).toContain("Abrir pasta vazia");
    expect(screen.getByRole("alert").textContent).toBe("Não foi possível criar a pasta: a pasta já existe");
  });

  it("while opening every start button is disabled with Abrindo…", async () => {
    host([]);
    await mount();
    act(() => uiStore.setSlice("project", { opening: true }));
    for (const name of ["Abrir uma pasta", "Escolher a pasta", "Escolher onde criar"]) {
      const button = screen.getByRole("button", { name });
      expect(button.getAttribute("aria-disabled"), name).toBe("true");
      expect(button.title).toBe("Abrindo…");
    }
  });

  it.each<[string, () => void, string, string, boolean]>([
    ["engines never checked", () => undefined, "engine", "checking", false],
    ["notifications muted", () => uiStore.setSlice("notifications", { loaded: true, muted: true }), "notifications", "false", true],
  ])("environment: %s", async (_name, arrange, item, ok, hasButton) => {
    host([]);
    arrange();
    await mount();
    const row = screen.getByTestId("welcome-environment").querySelector(`[data-item="${item}"]`) as HTMLElement;
    expect(row.dataset.ok).toBe(ok);
    expect(within(row).queryByRole("button") !== null).toBe(hasButton);
    if (ok === "checking") expect(row.textContent).toContain("(verificando…)");
    if (hasButton) {
      act(() => within(row).getByRole("button", { name: "Ajustar notificações" }).click());
      expect(uiStore.getState()).toMatchObject({ screen: "settings", ui: { settingsSection: "notifications" } });
    }
  });
});
