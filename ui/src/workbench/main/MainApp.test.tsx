import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { FakeShell, settle } from "../../test/fake_shell";
import { uiStore } from "../../base/store";
import { MainApp } from "./MainApp";
import { preloadWorkbenchPanels } from "../layout/Workbench";
import { OverlayCloseButton } from "./OverlayCloseButton";

type Prefs = Record<string, unknown>;

/** A fake host with a preference store; `unreadable` keys fail to read. */
function shellWithPrefs(prefs: Prefs, unreadable: string[] = []) {
  const shell = new FakeShell().install();
  shell.respond("prefs_get", ({ key }) => {
    if (unreadable.includes(key as string)) throw `pref \`${key}\` não é JSON válido: x`;
    return prefs[key as string] ?? null;
  });
  shell.respond("prefs_set", ({ key, value }) => {
    prefs[key as string] = value;
    return null;
  });
  shell.answer("project_current", null);
  shell.answer("projects_recent", []);
  shell.answer("notification_permission", "granted");
  return shell;
}

// The panels' module loads once, before the first mount: every mount then draws them at once.
beforeAll(() => preloadWorkbenchPanels());

async function mount() {
  render(<MainApp />);
  await act(() => settle(20));
}

const writtenKeys = (shell: FakeShell) =>
  shell.callsOf("prefs_set").map((call) => (call.args as { key: string }).key);

describe("MainApp onboarding", () => {
  beforeEach(() => uiStore.reset());

  it("first start shows it; Guiado stores its preset and the window ends in inicio", async () => {
    const prefs: Prefs = {};
    const shell = shellWithPrefs(prefs);
    await mount();
    const dialog = screen.getByTestId("profile-onboarding");
    expect(dialog.textContent).toContain("Como você quer usar o Korvane?");
    expect(screen.getByTestId("main-app").hasAttribute("inert")).toBe(true);
    fireEvent.keyDown(dialog, { key: "Escape" });
    expect(screen.getByTestId("profile-onboarding")).toBeTruthy();

    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: /^Guiado/ }));
      await settle(20);
    });
    expect(screen.queryByTestId("profile-onboarding")).toBeNull();
    expect(writtenKeys(shell)).toEqual(["ui.profile", "ui.technicalDetails", "ui.hideToolCommands", "ui.startMode"]);
    expect(prefs).toEqual({
      "ui.profile": "guiado",
      "ui.technicalDetails": false,
      "ui.hideToolCommands": true,
      "ui.startMode": "inicio",
    });
    expect(uiStore.getState().ui).toMatchObject({ profile: "guiado", mode: "inicio" });
    expect(screen.getByTestId("main-app").hasAttribute("inert")).toBe(false);
  });

  it("Desenvolvedor keeps hideToolCommands and opens in codigo", async () => {
    const prefs: Prefs = {};
    const shell = shellWithPrefs(prefs);
    await mount();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: /^Desenvolvedor/ }));
      await settle(20);
    });
    expect(writtenKeys(shell)).toEqual(["ui.profile", "ui.technicalDetails", "ui.startMode"]);
    expect(uiStore.getState().ui).toMatchObject({ profile: "desenvolvedor", technicalDetails: true, mode: "codigo" });
  });

  it.each<[string, Prefs, string[], string | null, string[]]>([
    ["a stored profile", { "ui.profile": "guiado" }, [], "guiado", []],
    ["a layout without profile", { layout: { sizes: [] } }, [], "desenvolvedor", ["ui.profile"]],
    ["an unreadable profile", {}, ["ui.profile"], null, []],
    ["an unreadable layout", {}, ["layout"], null, []],
    ["an invalid profile with a layout", { "ui.profile": "ninja", layout: {} }, [], "desenvolvedor", ["ui.profile"]],
  ])("%s: no onboarding", async (_name, prefs, unreadable, profile, writes) => {
    const shell = shellWithPrefs(prefs, unreadable);
    await mount();
    expect(screen.queryByTestId("profile-onboarding")).toBeNull();
    expect(uiStore.getState().ui.profile).toBe(profile);
    expect(writtenKeys(shell)).toEqual(writes);
  });
});

describe("MainApp start-up loads", () => {
  beforeEach(() => uiStore.reset());

  it.each<[string, Prefs, string[], object]>([
    ["no preferences", { "ui.profile": "guiado" }, [], { mode: "inicio", technicalDetails: false, hideToolCommands: true }],
    [
      "stored preferences",
      { "ui.profile": "guiado", "ui.startMode": "codigo", "ui.technicalDetails": true, "ui.hideToolCommands": false },
      [],
      { mode: "codigo", startMode: "codigo", technicalDetails: true, hideToolCommands: false },
    ],
    ["a start mode of revisar", { "ui.profile": "guiado", "ui.startMode": "revisar" }, [], { mode: "inicio", startMode: "inicio" }],
    [
      "unreadable flags",
      { "ui.profile": "guiado" },
      ["ui.technicalDetails", "ui.hideToolCommands", "ui.startMode"],
      { mode: "inicio", technicalDetails: false, hideToolCommands: true },
    ],
  ])("%s", async (_name, prefs, unreadable, expected) => {
    shellWithPrefs(prefs, unreadable);
    await mount();
    expect(uiStore.getState().ui).toMatchObject(expected);
  });

  it("loads the current and recent projects and follows project://opened", async () => {
    const shell = shellWithPrefs({ "ui.profile": "desenvolvedor", "ui.startMode": "codigo" });
    shell.answer("project_current", { path: "/home/ana/app", hasGit: true });
    shell.answer("projects_recent", [{ path: "/home/ana/app", lastOpenedAt: 2 }, { path: "/b", lastOpenedAt: 1 }]);
    await mount();
    expect(uiStore.getState().project).toMatchObject({
      current: { path: "/home/ana/app", hasGit: true },
      recent: ["/home/ana/app", "/b"],
    });
    expect(document.title).toBe("/home/ana/app — Korvane");
    await act(async () => {
      shell.emit("main", "project://opened", { path: "/b", hasGit: false });
      await settle(10);
    });
    expect(uiStore.getState().project.current).toEqual({ path: "/b", hasGit: false });
    expect(shell.callsOf("projects_recent")).toHaveLength(2);
  });

  it("shows neither the welcome nor every project's history before it hears of its project", async () => {
    const shell = shellWithPrefs({ "ui.profile": "desenvolvedor", "ui.startMode": "inicio" });
    shell.answer("history_list", { runs: [], sessions: [] });
    const current = shell.defer("project_current");
    await mount();
    expect(screen.queryByTestId("welcome-screen")).toBeNull();
    expect(shell.callsOf("history_list")).toHaveLength(0);
    await act(async () => {
      current[0].resolve({ path: "/p", hasGit: true });
      await settle(20);
    });
    expect(screen.queryByTestId("welcome-screen")).toBeNull();
    expect(shell.callsOf("history_list").map((call) => call.args)).toEqual([{ project: "/p" }]);
  });

  it("failed loads leave the interface usable", async () => {
    const shell = new FakeShell().install();
    await mount();
    expect(screen.getByTestId("mode-screen-title").textContent).toBe("Início");
    expect(screen.getByTestId("welcome-screen")).toBeTruthy();
    expect(shell.callsOf("project_current")).toHaveLength(1);
    expect(screen.queryByTestId("profile-onboarding")).toBeNull();
  });
});

describe("screens and modes", () => {
  beforeEach(() => uiStore.reset());

  it("without a project, mode codigo still shows Início and the welcome host", async () => {
    shellWithPrefs({ "ui.profile": "desenvolvedor", "ui.startMode": "codigo" });
    await mount();
    expect(uiStore.getState().ui.mode).toBe("codigo");
    expect(screen.getByTestId("mode-screen-title").textContent).toBe("Início");
    expect(screen.getByRole("region", { name: "Tela do modo Início" }).dataset.modeScreen).toBe("inicio");
    expect(screen.getByTestId("mode-host-inicio")).toBeTruthy();
    expect(screen.queryByTestId("mode-host-codigo")).toBeNull();
  });

  it("the workbench waits for the start mode, so the first screen drawn is the start mode's", async () => {
    const shell = shellWithPrefs({});
    let giveStartMode: (mode: string) => void = () => undefined;
    shell.respond("prefs_get", ({ key }) => {
      if (key === "ui.startMode") return new Promise((resolve) => (giveStartMode = resolve));
      return key === "ui.profile" ? "guiado" : null;
    });
    shell.answer("project_current", { path: "/p", hasGit: true });
    await mount();
    // Layout and project are known, the start mode is not: neither the store's first mode (the
    // code mode) nor any other screen is drawn yet.
    expect(uiStore.getState().project.current?.path).toBe("/p");
    expect(screen.getByText("Carregando layout…")).toBeTruthy();
    expect(screen.queryByTestId("mode-screen-title")).toBeNull();
    await act(async () => {
      giveStartMode("inicio");
      await settle(10);
    });
    expect(screen.getByTestId("mode-screen-title").textContent).toBe("Início");
    expect(screen.getByTestId("mode-host-inicio")).toBeTruthy();
    expect(screen.queryByText("Carregando layout…")).toBeNull();
  });

  it("a mode chosen before the start mode is read is kept", async () => {
    const shell = shellWithPrefs({});
    let giveStartMode: (mode: string) => void = () => undefined;
    shell.respond("prefs_get", ({ key }) => {
      if (key === "ui.startMode") return new Promise((resolve) => (giveStartMode = resolve));
      return key === "ui.profile" ? "desenvolvedor" : null;
    });
    shell.answer("project_current", { path: "/p", hasGit: true });
    await mount();
    act(() => within(screen.getByTestId("mode-switch")).getByRole("button", { name: "Construir" }).click());
    await act(async () => {
      giveStartMode("inicio");
      await settle(10);
    });
    expect(uiStore.getState().ui).toMatchObject({ mode: "construir", startMode: "inicio" });
    expect(screen.getByTestId("mode-screen-title").textContent).toBe("Construir");
  });

  it("with a project the code and conversation hosts stay mounted across modes", async () => {
    const shell = shellWithPrefs({ "ui.profile": "desenvolvedor", "ui.startMode": "codigo" });
    shell.answer("project_current", { path: "/p", hasGit: true });
    await mount();
    const codeHost = screen.getByTestId("mode-host-codigo");
    expect(codeHost.hidden).toBe(false);
    act(() => uiStore.setSlice("ui", { mode: "conversar" }));
    expect(screen.getByTestId("mode-host-codigo")).toBe(codeHost);
    expect(codeHost.hidden).toBe(true);
    expect(screen.getByTestId("mode-host-conversar").hidden).toBe(false);
    expect(screen.getByTestId("mode-screen-title").textContent).toBe("Conversar");
  });

  it("an overlay screen makes the workbench inert; Escape returns unless a menu is open", async () => {
    shellWithPrefs({ "ui.profile": "guiado" });
    await mount();
    act(() => uiStore.setState({ screen: "settings" }));
    const below = screen.getByTestId("screen-overlay-below");
    expect(below.hasAttribute("inert")).toBe(true);
    expect(below.getAttribute("aria-hidden")).toBe("true");
    expect(screen.getByTestId("screen-overlay").dataset.screen).toBe("settings");

    const menu = document.createElement("div");
    menu.setAttribute("role", "menu");
    document.body.appendChild(menu);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(uiStore.getState().screen).toBe("settings");
    menu.remove();

    fireEvent.keyDown(window, { key: "Escape", shiftKey: true });
    expect(uiStore.getState().screen).toBe("settings");
    act(() => void fireEvent.keyDown(window, { key: "Escape" }));
    expect(uiStore.getState().screen).toBe("project");
    expect(screen.queryByTestId("screen-overlay")).toBeNull();
    expect(below.hasAttribute("inert")).toBe(false);
    expect(below.hasAttribute("aria-hidden")).toBe(false);
  });

  it.each([
    ["settings", "Configurações"],
    ["painel", "Painel"],
  ] as const)("the %s screen shows its title and a close button even while its body is empty", async (name, title) => {
    shellWithPrefs({ "ui.profile": "guiado" });
    await mount();
    act(() => uiStore.setState({ screen: name }));
    const header = within(screen.getByTestId("screen-overlay")).getByTestId("screen-overlay-header");
    expect(within(header).getByRole("heading").textContent).toBe(title);
    act(() => within(header).getByTestId("overlay-close").click());
    expect(uiStore.getState().screen).toBe("project");
    expect(screen.queryByTestId("screen-overlay")).toBeNull();
  });
});

describe("OverlayCloseButton", () => {
  beforeEach(() => uiStore.reset());

  it("is labelled Fechar and brings back the project screen", () => {
    uiStore.setState({ screen: "painel" });
    render(<OverlayCloseButton />);
    const button = screen.getByRole("button", { name: "Fechar" });
    expect(button.dataset.testid).toBe("overlay-close");
    act(() => button.click());
    expect(uiStore.getState().screen).toBe("project");
  });
});
