import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { FakeShell, settle } from "../../test/fake_shell";
import { uiStore } from "../../base/store";
import { MainApp } from "./MainApp";
import { preloadWorkbenchPanels } from "../layout/Workbench";

/** The command palette: the panel beside it has selectors and lists of its own. */
const palette = () => within(screen.getByTestId("command-palette"));

const PROJECT = { path: "/home/ana/app", hasGit: true };

function host(prefs: Record<string, unknown>, project: typeof PROJECT | null) {
  const fake = new FakeShell().install();
  fake.respond("prefs_get", ({ key }) => prefs[key as string] ?? null);
  fake.respond("prefs_set", ({ key, value }) => {
    prefs[key as string] = value;
    return null;
  });
  fake.answer("project_current", project);
  fake.answer("projects_recent", project ? [{ path: project.path, lastOpenedAt: 1 }, { path: "/b", lastOpenedAt: 0 }] : []);
  fake.answer("worktree_availability", null).answer("worktree_list", []).answer("history_list", { runs: [], sessions: [] });
  fake.answer("fs_tree", []).answer("project_watch", null).answer("project_unwatch", null);
  return fake;
}

// The panels' module loads once, before the first mount: every mount then draws them at once.
beforeAll(() => preloadWorkbenchPanels());

async function mount(project: typeof PROJECT | null = PROJECT, prefs: Record<string, unknown> = { "ui.profile": "desenvolvedor", "ui.startMode": "codigo" }) {
  const fake = host(prefs, project);
  render(<MainApp />);
  await act(() => settle(30));
  return fake;
}

const key = (init: KeyboardEventInit, target: Element | Document = document) =>
  act(() => void fireEvent.keyDown(target, { bubbles: true, cancelable: true, ...init }));

/** Opens the palette with Ctrl+K and answers its field once the palette's module has loaded. */
async function openPalette(): Promise<HTMLElement> {
  await key({ key: "k", code: "KeyK", ctrlKey: true });
  return within(await screen.findByTestId("command-palette")).findByRole("combobox");
}

describe("top bar and modes", () => {
  beforeEach(() => uiStore.reset());

  it("without a project every mode button is disabled with its reason and shows no indicator", async () => {
    await mount(null);
    act(() => uiStore.setSlice("run", { active: true }));
    for (const button of within(screen.getByTestId("mode-switch")).getAllByRole("button")) {
      expect(button.getAttribute("aria-disabled")).toBe("true");
      expect(button.title).toBe("Abra um projeto para usar os modos");
    }
    act(() => screen.getByRole("button", { name: "Revisar" }).click());
    expect(uiStore.getState().ui.mode).toBe("codigo");
    expect(screen.queryByTestId("mode-dot-construir")).toBeNull();
    expect(screen.getByTestId("nav-project").getAttribute("aria-label")).toBe("Trocar projeto");
  });

  it("with the settings screen open no mode is current; the dashboard button opens the dashboard and only from there returns", async () => {
    await mount();
    expect(screen.getByRole("button", { name: "Código" }).dataset.active).toBe("true");
    act(() => uiStore.setState({ screen: "settings" }));
    expect(screen.getByTestId("mode-switch").querySelector("[data-active]")).toBeNull();
    act(() => screen.getByTestId("nav-painel").click());
    await waitFor(() => expect(uiStore.getState().screen).toBe("painel"));
    act(() => screen.getByTestId("nav-painel").click());
    expect(uiStore.getState().screen).toBe("project");
  });

  it("the project menu lists the recent projects; choosing the current one only closes it", async () => {
    const fake = await mount();
    act(() => screen.getByTestId("nav-project").click());
    const menu = screen.getByRole("menu", { name: "Projetos recentes" });
    const items = within(menu).getAllByRole("menuitem");
    expect(items.map((item) => item.dataset.path)).toEqual([PROJECT.path, "/b"]);
    expect(document.activeElement).toBe(items[0]);
    fireEvent.keyDown(items[0], { key: "ArrowUp" });
    expect(document.activeElement).toBe(items[1]);
    act(() => items[0].click());
    expect(screen.queryByRole("menu")).toBeNull();
    expect(fake.callsOf("project_open_window")).toHaveLength(0);
  });

  it("the run pill and the status bar read the run state", async () => {
    await mount();
    act(() =>
      uiStore.setSlice("run", {
        active: true,
        state: { run: { meta: { phase_cur: "2", phase_total: "5", cycle: "1" } } },
      }),
    );
    expect(screen.getByTestId("run-pill").textContent).toBe("Executando · fase 2/5 · —");
    expect(screen.getByTestId("status-run").textContent).toBe("Construindo · fase 2 · tentativa 1/—");
    expect(screen.getByRole("list", { name: "Status das engines" })).toBeTruthy();
  });
});

describe("shortcuts", () => {
  beforeEach(() => uiStore.reset());

  it("Ctrl+3 without a project does nothing and is not consumed", async () => {
    await mount(null);
    const event = new KeyboardEvent("keydown", { key: "3", code: "Digit3", ctrlKey: true, bubbles: true, cancelable: true });
    act(() => void document.body.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(false);
    expect(uiStore.getState().ui.mode).toBe("codigo");
  });

  it("Ctrl+1 and Ctrl+4 switch modes; Ctrl+B inside the terminal view is left to it", async () => {
    await mount();
    await key({ key: "1", code: "Digit1", ctrlKey: true });
    expect(uiStore.getState().ui.mode).toBe("inicio");
    await key({ key: "4", code: "Digit4", ctrlKey: true });
    expect(uiStore.getState().ui.mode).toBe("revisar");
    await key({ key: "5", code: "Digit5", ctrlKey: true });
    const terminal = document.createElement("div");
    terminal.setAttribute("data-terminal-view", "");
    document.body.appendChild(terminal);
    const sidebarShown = screen.getByRole("tab", { name: "Arquivos" }).getAttribute("aria-selected");
    await key({ key: "b", code: "KeyB", ctrlKey: true }, terminal);
    expect(screen.getByRole("tab", { name: "Arquivos" }).getAttribute("aria-selected")).toBe(sidebarShown);
    terminal.remove();
  });

  it("Ctrl+J on the settings screen returns to the project screen with the terminal shown", async () => {
    await mount(PROJECT, { "ui.profile": "desenvolvedor", "ui.startMode": "codigo", layout: { version: 2, panels: { terminal: "closed" } } });
    expect(screen.getByTestId("topbar-terminal").getAttribute("aria-pressed")).toBe("false");
    act(() => uiStore.setState({ screen: "settings" }));
    await key({ key: "j", code: "KeyJ", ctrlKey: true });
    expect(uiStore.getState().screen).toBe("project");
    expect(screen.getByTestId("topbar-terminal").getAttribute("aria-pressed")).toBe("true");
  });

  it("Escape in focus mode with the palette open closes the palette only; a second Escape leaves focus", async () => {
    await mount();
    act(() => screen.getByTestId("panel-focus-center").click());
    expect(screen.getByTestId("focus-breadcrumb").textContent).toContain("Área central");
    expect(screen.getByTestId("focus-pill-text").textContent).toBe("Modo foco · Esc para sair");
    const input = await openPalette();
    expect(input.getAttribute("aria-label")).toBe("Buscar arquivos, specs e comandos");
    await key({ key: "Escape" }, input);
    expect(screen.queryByTestId("command-palette")).toBeNull();
    expect(screen.getByTestId("focus-breadcrumb")).toBeTruthy();
    await key({ key: "Escape" }, document.body);
    expect(screen.queryByTestId("focus-breadcrumb")).toBeNull();
  });
});

describe("panels", () => {
  beforeEach(() => uiStore.reset());

  it("an activity tab selects its view and a second click on it hides the sidebar", async () => {
    await mount();
    const files = screen.getByRole("tab", { name: "Arquivos" });
    const search = screen.getByRole("tab", { name: "Pesquisar" });
    expect(files.getAttribute("aria-selected")).toBe("true");
    act(() => search.click());
    expect(uiStore.getState().ui.sidebarTab).toBe("search");
    expect(search.getAttribute("aria-selected")).toBe("true");
    act(() => search.click());
    expect(search.getAttribute("aria-selected")).toBe("false");
    act(() => files.click());
    expect(files.getAttribute("aria-selected")).toBe("true");
  });

  it("Ctrl+. inside the center focuses it; the breadcrumb names project, screen and panel", async () => {
    await mount();
    const title = screen.getByTestId("mode-screen-title");
    await key({ key: ".", code: "Period", ctrlKey: true }, title);
    const crumb = screen.getByTestId("focus-breadcrumb");
    expect(within(crumb).getAllByRole("listitem").filter((item) => !item.dataset.testid).map((item) => item.textContent)).toEqual([
      "app",
      "Projeto",
      "Área central",
    ]);
    expect(within(crumb).getAllByTestId("focus-breadcrumb-separator")).toHaveLength(2);
    expect(screen.queryByTestId("focus-exit")).toBeNull();
    expect(screen.queryByTestId("topbar-terminal")).toBeNull();
  });

  it("the terminal toggle is disabled with the reason when the terminal is the last visible panel", async () => {
    await mount(PROJECT, {
      "ui.profile": "desenvolvedor",
      "ui.startMode": "codigo",
      layout: { version: 2, panels: { sidebar: "closed", center: "closed", planejamento: "closed" } },
    });
    const toggle = screen.getByTestId("topbar-terminal");
    expect(toggle.getAttribute("aria-pressed")).toBe("true");
    expect(toggle.getAttribute("aria-disabled")).toBe("true");
    expect(toggle.title).toBe("Pelo menos um painel precisa ficar visível");
    expect(screen.getByTestId("panel-hide-terminal").getAttribute("aria-disabled")).toBe("true");
    expect(screen.getByTestId("planejamento-rail")).toBeTruthy();
  });
});

describe("command palette", () => {
  beforeEach(() => uiStore.reset());

  it("Ctrl+K opens it; typing filters; Enter closes it and runs the entry", async () => {
    await mount();
    const input = await openPalette();
    expect(document.activeElement).toBe(input);
    act(() => void fireEvent.change(input, { target: { value: "modo rev" } }));
    const options = palette().getAllByRole("option");
    expect(options.map((option) => option.textContent)).toEqual(["Modo RevisarComando"]);
    await key({ key: "Enter" }, input);
    expect(screen.queryByTestId("command-palette")).toBeNull();
    expect(uiStore.getState().ui.mode).toBe("revisar");
  });

  it("Ctrl+Shift+K and Ctrl+K inside the terminal do not open it", async () => {
    await mount();
    await key({ key: "K", code: "KeyK", ctrlKey: true, shiftKey: true });
    const terminal = document.createElement("div");
    terminal.setAttribute("data-terminal-view", "");
    document.body.appendChild(terminal);
    await key({ key: "k", code: "KeyK", ctrlKey: true }, terminal);
    terminal.remove();
    expect(screen.queryByTestId("command-palette")).toBeNull();
  });

  it("the conversation command for init lands on the Home in inicio with the init screen", async () => {
    await mount();
    act(() => uiStore.setSlice("engines", { items: [{ name: "claude", installed: true, auth: "conectado" }] }));
    const input = await openPalette();
    act(() => void fireEvent.change(input, { target: { value: "Descrever o projeto" } }));
    act(() => palette().getByRole("option").click());
    expect(uiStore.getState().ui).toMatchObject({ mode: "inicio", commandScreen: "init", homeView: "list" });
  });

  it("with the terminal the only visible panel its hide command is disabled with the reason", async () => {
    await mount(PROJECT, {
      "ui.profile": "desenvolvedor",
      "ui.startMode": "codigo",
      layout: { version: 2, panels: { sidebar: "closed", center: "closed", planejamento: "closed" } },
    });
    const input = await openPalette();
    act(() => void fireEvent.change(input, { target: { value: "Esconder Terminal" } }));
    const option = palette().getByRole("option");
    expect(option.getAttribute("aria-disabled")).toBe("true");
    expect(option.textContent).toContain("Pelo menos um painel precisa ficar visível");
    act(() => option.click());
    expect(screen.getByTestId("command-palette")).toBeTruthy();
  });
});
