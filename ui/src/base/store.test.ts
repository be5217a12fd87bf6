import { beforeEach, describe, expect, it } from "vitest";
import { createUiStore, uiStore } from "./store";
import { initialGroundState } from "./store_state";
import * as nav from "./navigation";
import { changeCount, needsYou } from "./selectors";

describe("createUiStore", () => {
  it("setSlice with an updater gets the current slice and keeps fields it does not return", () => {
    const store = createUiStore();
    store.setSlice("ui", { chatFocus: 4 });
    let seen = -1;
    store.setSlice("ui", (ui) => {
      seen = ui.chatFocus;
      return { chatFocus: ui.chatFocus + 1 };
    });
    expect(seen).toBe(4);
    expect(store.getState().ui.chatFocus).toBe(5);
    expect(store.getState().ui.mode).toBe("codigo");
  });

  it("every set notifies every subscriber in subscription order, even when nothing changed", () => {
    const store = createUiStore();
    const order: string[] = [];
    store.subscribe(() => order.push("a"));
    const stopB = store.subscribe(() => order.push("b"));
    store.setState({});
    store.setSlice("ui", {});
    stopB();
    store.reset();
    expect(order).toEqual(["a", "b", "a", "b", "a"]);
  });

  it("slices an action does not touch keep their identity", () => {
    const store = createUiStore();
    const git = store.getState().git;
    const ui = store.getState().ui;
    store.setSlice("ui", { mode: "revisar" });
    expect(store.getState().git).toBe(git);
    expect(store.getState().ui).not.toBe(ui);
  });

  it("reset brings back fresh initial values", () => {
    const store = createUiStore();
    store.setState({ screen: "painel" });
    store.reset();
    expect(store.getState().screen).toBe("project");
    expect(initialGroundState().files.expanded).not.toBe(initialGroundState().files.expanded);
  });
});

describe("navigation actions", () => {
  const project = { path: "/p", hasGit: true };
  beforeEach(() => uiStore.reset());

  it("switchMode without an open project changes nothing", () => {
    const before = uiStore.getState();
    nav.switchMode("revisar");
    expect(uiStore.getState()).toBe(before);
  });

  it.each([
    ["inicio", 1],
    ["construir", 1],
    ["revisar", 1],
    ["codigo", 1],
    ["conversar", 0],
  ])("goToMode %s from the settings screen returns to the project (reveal +%d)", (mode, reveal) => {
    uiStore.setSlice("project", { current: project });
    uiStore.setState({ screen: "settings" });
    nav.goToMode(mode);
    const state = uiStore.getState();
    expect(state.screen).toBe("project");
    expect(state.ui.mode).toBe(mode);
    expect(state.ui.centerReveal).toBe(reveal);
  });

  it("setMode ignores a text outside the modes", () => {
    nav.setMode("painel");
    expect(uiStore.getState().ui.mode).toBe("codigo");
  });

  it("showHome list clears the fullscreen board; board keeps it", () => {
    nav.setHomeBoardFullscreen(true);
    nav.showHome("board");
    expect(uiStore.getState().ui).toMatchObject({ homeView: "board", homeBoardFullscreen: true, mode: "inicio" });
    nav.showHome();
    expect(uiStore.getState().ui).toMatchObject({ homeView: "list", homeBoardFullscreen: false });
  });

  it("openSettings, openPainelTab and openSearch set their fields and screens", () => {
    nav.openSettings("about");
    expect(uiStore.getState()).toMatchObject({ screen: "settings", ui: { settingsSection: "about" } });
    nav.openPainelTab("runs");
    expect(uiStore.getState()).toMatchObject({ screen: "painel", ui: { painelTab: "runs" } });
    nav.openSearch();
    expect(uiStore.getState()).toMatchObject({ screen: "project", ui: { sidebarTab: "search", searchFocus: true } });
  });

  it("openRunDoc closes the finished summary, clears the form's document and goes to construir", () => {
    uiStore.setSlice("run", { finished: { run: "r-7" }, form: { doc: "velho.md" } });
    nav.openRunDoc("plano.md");
    const state = uiStore.getState();
    expect(state.ui).toMatchObject({ buildSummaryClosed: "r-7", runDoc: "plano.md", mode: "construir" });
    expect(state.run.form).toEqual({ doc: null });
  });

  it("focusCommandScreen sets the command screen and the focus", () => {
    nav.focusCommandScreen("init");
    expect(uiStore.getState().ui).toMatchObject({ commandScreen: "init", modeFocus: "init" });
  });
});

describe("shared selectors", () => {
  beforeEach(() => uiStore.reset());

  it("changeCount adds staged, unstaged and untracked entries; 0 without status", () => {
    expect(changeCount(uiStore.getState())).toBe(0);
    uiStore.setSlice("git", {
      status: {
        staged: [{ path: "a", kind: "novo" }],
        unstaged: [{ path: "b", kind: "modificado" }, { path: "c", kind: "modificado" }],
        untracked: ["d"],
        conflicts: [],
      },
    });
    expect(changeCount(uiStore.getState())).toBe(4);
  });

  it("needsYou sees a pending question in the active session or a saved tab", () => {
    expect(needsYou(uiStore.getState())).toBe(false);
    uiStore.setSlice("session", { asks: [{ id: "q" }] });
    expect(needsYou(uiStore.getState())).toBe(true);
    uiStore.reset();
    const state = uiStore.getState();
    const saved = { ...state.session, permissions: [{ id: "p" }] };
    uiStore.setSlice("tabs", {
      items: [...state.tabs.items, { ...state.tabs.items[0], id: "tab-x", session: saved }],
    });
    expect(needsYou(uiStore.getState())).toBe(true);
  });
});
