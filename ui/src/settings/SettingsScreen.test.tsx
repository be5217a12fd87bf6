import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { openSettings } from "../base/navigation";
import { uiStore } from "../base/store";
import { FakeShell, settle } from "../test/fake_shell";
import { ExternalLinkButton } from "./ExternalLinkButton";
import { SettingsScreen } from "./SettingsScreen";

let fake: FakeShell;

async function show(section: string) {
  act(() => openSettings(section));
  render(<SettingsScreen />);
  await act(() => settle(10));
}

describe("settings screen", () => {
  beforeEach(() => {
    uiStore.reset();
    fake = new FakeShell()
      .install()
      .answer("secret_has", { has: false })
      .answer("prefs_get", null)
      .answer("prefs_set", null)
      .answer("core_request", null);
  });

  it("lists the sections in order and marks and shows the current one", async () => {
    await show("budget");
    const nav = screen.getByRole("navigation", { name: "Seções das configurações" });
    expect(within(nav).getAllByRole("button").map((button) => button.textContent)).toEqual([
      "Assistentes de IA",
      "Notificações",
      "Aparência e perfil",
      "Integrações",
      "Orçamento e metas",
      "Atualizações",
      "Sobre e ajuda",
    ]);
    expect(within(nav).getByRole("button", { name: "Orçamento e metas" }).getAttribute("aria-current")).toBe("page");
    expect(within(screen.getByTestId("settings-content")).getByTestId("settings-budget")).toBeTruthy();
    fireEvent.click(within(nav).getByRole("button", { name: "Integrações" }));
    expect(uiStore.getState().ui.settingsSection).toBe("integrations");
  });

  it("with no report and no check, every card is not installed and the search path is unresolved", async () => {
    await show("engines");
    for (const name of ["claude", "codex", "agent"]) {
      const card = screen.getByTestId(`engine-card-${name}`);
      expect(within(card).getByTestId("engine-badge").textContent).toBe("Não instalado");
      expect(within(card).getByTestId("engine-search-path").textContent).toBe("PATH efetivo ainda não resolvido.");
      expect(within(card).getByTestId("engine-login").getAttribute("aria-disabled")).toBe("true");
    }
    expect(fake.callsOf("secret_has")).toHaveLength(3);
  });

  it("an API key field is a password without autocomplete, emptied when saving starts, and never kept", async () => {
    const pending = fake.defer("secret_set");
    await show("engines");
    const card = screen.getByTestId("engine-card-codex");
    const field = within(card).getByLabelText("API key (OPENAI_API_KEY)") as HTMLInputElement;
    expect([field.type, field.autocomplete]).toEqual(["password", "off"]);
    fireEvent.change(field, { target: { value: "sk-segredo" } });
    fireEvent.click(within(card).getByRole("button", { name: "Salvar no keychain" }));
    expect(field.value).toBe("");
    expect(within(card).getByRole("button", { name: "Salvar no keychain" }).title).toBe("salvando…");
    await act(async () => {
      pending[0].resolve({ account: "openai-api-key", has: true });
      await settle();
    });
    expect(within(card).getByTestId("engine-key-status").textContent).toBe("chave salva");
    expect(JSON.stringify(uiStore.getState())).not.toContain("sk-segredo");
    expect(document.body.innerHTML).not.toContain("sk-segredo");
  });

  it.each([
    ["keyring_refused: o chaveiro não guardou a chave. Tente de novo.", "o chaveiro não guardou a chave. Tente de novo."],
    ["keychain indisponível: sem serviço", "Não foi possível salvar a chave: keychain indisponível: sem serviço"],
  ])("a key not saved (%s) shows %s", async (failure, shown) => {
    fake.fail("secret_set", failure);
    await show("engines");
    const card = screen.getByTestId("engine-card-codex");
    fireEvent.change(within(card).getByLabelText("API key (OPENAI_API_KEY)"), { target: { value: "sk-recusada" } });
    fireEvent.click(within(card).getByRole("button", { name: "Salvar no keychain" }));
    await act(() => settle());
    expect(within(card).getByRole("alert").textContent).toBe(shown);
    expect(within(card).getByTestId("engine-key-status").textContent).toBe("nenhuma chave salva");
  });

  it("the default build assistant moves with the arrow keys and is saved; the stored agent reads as codex", async () => {
    fake.answer("prefs_get", "agent");
    await show("engines");
    const group = screen.getByTestId("default-build-engine");
    expect(within(group).getByRole("radio", { checked: true }).textContent).toBe("codex");
    fireEvent.keyDown(within(group).getByRole("radio", { checked: true }), { key: "ArrowLeft" });
    await act(() => settle());
    expect(document.activeElement?.textContent).toBe("claude");
    expect(fake.callsOf("prefs_set").map((call) => call.args)).toContainEqual({ key: "construir.default_engine", value: "claude" });
  });
});

describe("external link button", () => {
  it("shows only the latest click's failure", async () => {
    const fake = new FakeShell().install();
    const answers = fake.defer("korvane_open_url");
    render(<ExternalLinkButton url="https://korvane.app/" label="Abrir" />);
    fireEvent.click(screen.getByRole("button", { name: "Abrir" }));
    fireEvent.click(screen.getByRole("button", { name: "Abrir" }));
    await act(async () => {
      answers[1].resolve(null);
      answers[0].reject("open_failed");
      await settle();
    });
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Abrir" }));
    await act(async () => {
      answers[2].reject("open_failed");
      await settle();
    });
    expect(screen.getByRole("alert").textContent).toBe("Não foi possível abrir o navegador. Tente de novo.");
  });
});
