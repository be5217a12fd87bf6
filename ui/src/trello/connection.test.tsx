import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell, settle, type Deferred } from "../test/fake_shell";
import { TrelloBoardView } from "./TrelloBoardView";
import { TrelloSettingsSection } from "./TrelloSettingsSection";

let fake: FakeShell;

beforeEach(() => {
  uiStore.reset();
  uiStore.setSlice("project", { current: { path: "/p", hasGit: true } });
  fake = new FakeShell().install().answer("prefs_get", null).answer("prefs_set", null).answer("trello_authorize", null).answer("trello_boards", []);
});

async function renderSettings() {
  render(<TrelloSettingsSection />);
  await act(() => settle(10));
}

describe("Trello settings", () => {
  it("a key of blanks calls nothing; a saved key moves to not connected and empties the boards", async () => {
    fake.answer("trello_status", { connected: false, hasApiKey: false, apiKeyMasked: null });
    fake.answer("trello_set_api_key", { connected: false, hasApiKey: true, apiKeyMasked: "abcd…wxyz" });
    await renderSettings();
    const field = screen.getByLabelText("API key do Trello") as HTMLInputElement;
    expect(field.type).toBe("password");
    fireEvent.change(field, { target: { value: "   " } });
    expect((screen.getByRole("button", { name: "Salvar" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.submit(field.form!);
    await act(() => settle());
    expect(fake.callsOf("trello_set_api_key")).toHaveLength(0);

    act(() => uiStore.setSlice("trello", { boards: [{ id: "b", name: "B", url: "" }] }));
    fireEvent.change(field, { target: { value: "  chave_1-2 " } });
    fireEvent.click(screen.getByRole("button", { name: "Salvar" }));
    await act(() => settle());
    expect(fake.callsOf("trello_set_api_key")[0].args).toEqual({ apiKey: "chave_1-2" });
    expect(screen.getByTestId("trello-api-key-masked").textContent).toBe("abcd…wxyz");
    expect(screen.getByText("API key salva. Conecte sua conta do Trello de novo.")).toBeTruthy();
    expect(within(screen.getByTestId("trello-account-card")).getByText("Conecte sua conta do Trello para ver seus quadros.")).toBeTruthy();
    expect(uiStore.getState().trello.boards).toEqual([]);
    expect(JSON.stringify(uiStore.getState())).not.toContain("chave_1-2");
  });

  it.each([
    ["keyring_refused: o chaveiro não guardou a chave. Tente de novo.", "o chaveiro não guardou a chave. Tente de novo."],
    ["http_500: erro", "Falha ao falar com o Trello: http_500: erro"],
  ])("a key not saved (%s) shows %s", async (failure, shown) => {
    fake.answer("trello_status", { connected: false, hasApiKey: false, apiKeyMasked: null }).fail("trello_set_api_key", failure);
    await renderSettings();
    fireEvent.change(screen.getByLabelText("API key do Trello"), { target: { value: "chave1" } });
    fireEvent.click(screen.getByRole("button", { name: "Salvar" }));
    await act(() => settle());
    expect(screen.getByRole("alert", { name: shown })).toBe(screen.getByTestId("trello-settings-error"));
    expect(screen.queryByTestId("trello-api-key-masked")).toBeNull();
  });

  it("shows ******** when the key has no mask", async () => {
    fake.answer("trello_status", { connected: false, hasApiKey: true, apiKeyMasked: null });
    await renderSettings();
    expect(screen.getByTestId("trello-api-key-masked").textContent).toBe("********");
  });

  it("the token is sent trimmed and the field empties at once; a refused token shows the revoked text without an extra warning box", async () => {
    fake.answer("trello_status", { connected: false, hasApiKey: true, apiKeyMasked: "k" });
    const connects: Deferred[] = fake.defer("trello_connect");
    render(
      <>
        <TrelloSettingsSection />
        <TrelloBoardView />
      </>,
    );
    await act(() => settle(10));
    fireEvent.click(within(screen.getByTestId("trello-account-card")).getByRole("button", { name: "Conectar Trello" }));
    await act(() => settle());
    const field = within(screen.getByTestId("trello-account-card")).getByLabelText("Token do Trello") as HTMLInputElement;
    expect(field.type).toBe("password");
    fireEvent.change(field, { target: { value: "  tok-123  " } });
    fireEvent.submit(field.form!);
    expect(field.value).toBe("");
    await act(() => settle());
    expect(fake.callsOf("trello_connect")[0].args).toEqual({ token: "tok-123" });
    await act(async () => connects[0].reject("invalid_token: recusado"));
    await act(() => settle());
    expect(screen.getByTestId("trello-not-connected").textContent).toContain("Trello: token inválido ou revogado. Conecte de novo.");
    expect(screen.queryByTestId("trello-settings-error")).toBeNull();
    expect(JSON.stringify(uiStore.getState())).not.toContain("tok-123");
  });

  it("a connection clears the write-permission notice and loads the project's boards", async () => {
    fake.answer("trello_status", { connected: false, hasApiKey: true, apiKeyMasked: "k" }).answer("trello_connect", { connected: true });
    uiStore.setSlice("trelloAutomation", { writePermissionRequired: true });
    uiStore.setSlice("trello", { tokenInput: true });
    await renderSettings();
    act(() => uiStore.setSlice("trello", { tokenInput: true }));
    const form = within(screen.getByTestId("trello-account-card")).getAllByTestId("trello-token-form").at(-1)!;
    fireEvent.change(within(form).getByLabelText("Token do Trello"), { target: { value: "novo" } });
    fireEvent.submit(form);
    await act(() => settle(10));
    expect(uiStore.getState().trelloAutomation.writePermissionRequired).toBe(false);
    expect(screen.getByTestId("trello-connected").textContent).toBe("Conectado ao Trello.");
    expect(fake.callsOf("trello_boards")).toHaveLength(1);
  });
});
