import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell, settle } from "../test/fake_shell";
import { sampleBoard } from "../trello/test_board";
import { HomeBoard } from "./HomeBoard";
import { HomeViewSwitch } from "./HomeViewSwitch";

let fake: FakeShell;
let flow: unknown;

beforeEach(() => {
  uiStore.reset();
  uiStore.setSlice("project", { current: { path: "/p", hasGit: true } });
  flow = null;
  fake = new FakeShell()
    .install()
    .answer("trello_boards", [{ id: "b1", name: "Produto", url: "" }])
    .answer("trello_board", sampleBoard())
    .respond("prefs_get", ({ key }) => (key === "trello.board:/p" ? { boardId: "b1" } : key === "trello.flow:b1" ? flow : null));
});

describe("the Home's board", () => {
  it("offers to connect Trello in the settings when it is not connected", async () => {
    fake.answer("trello_status", { connected: false, hasApiKey: true, apiKeyMasked: "k" });
    render(<HomeBoard />);
    await act(() => settle(10));
    fireEvent.click(within(screen.getByTestId("home-board-empty")).getByRole("button", { name: "Conectar Trello" }));
    expect(uiStore.getState().screen).toBe("settings");
    expect(uiStore.getState().ui.settingsSection).toBe("integrations");
  });

  it("the automation popover lists the board's rules or says there are none; Escape closes it", async () => {
    fake.answer("trello_status", { connected: true, hasApiKey: true, apiKeyMasked: "k" });
    flow = { rules: [{ command: "planning", moment: "succeeded", listId: "doing" }] };
    render(<HomeBoard />);
    await act(() => settle(20));
    fireEvent.click(screen.getByTestId("home-board-automation-toggle"));
    await act(() => settle(10));
    expect(screen.getAllByTestId("home-board-automation-rule").map((rule) => rule.textContent)).toEqual([
      "Quando /planning concluiu → mover o card ativo para Fazendo",
    ]);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByTestId("home-board-automation")).toBeNull();
    act(() => uiStore.setSlice("trelloAutomation", { flow: { boardId: "b1", rules: [], loading: false, error: null } }));
    fireEvent.click(screen.getByTestId("home-board-automation-toggle"));
    expect(screen.getByTestId("home-board-automation").textContent).toContain("Nenhuma regra de automação neste quadro");
  });

  it("the full-screen button toggles and names its state; Lista leaves full screen", async () => {
    fake.answer("trello_status", { connected: true, hasApiKey: true, apiKeyMasked: "k" });
    render(
      <>
        <HomeViewSwitch />
        <HomeBoard />
      </>,
    );
    await act(() => settle(20));
    fireEvent.click(screen.getByRole("radio", { name: "Quadro" }));
    fireEvent.click(screen.getByTestId("home-board-fullscreen"));
    expect(uiStore.getState().ui.homeBoardFullscreen).toBe(true);
    expect(screen.getByTestId("home-board-fullscreen").getAttribute("aria-label")).toBe("Sair da tela cheia");
    fireEvent.click(screen.getByRole("radio", { name: "Lista" }));
    expect(uiStore.getState().ui).toMatchObject({ homeView: "list", homeBoardFullscreen: false });
  });
});
