import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { coreHost, PROJECT } from "../test/core_events";
import { sessionStartBlockedReason, startConflict } from "./session_selectors";
import { claimTab, closeTab, openTab, rejectTab, releaseTab, selectFreeOrNewTab, switchTab, TAB_LIMIT } from "./tabs";

function withProject(): void {
  uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } });
  uiStore.setSlice("engines", { items: [{ name: "claude", installed: true, auth: "conectado" }] });
}

/** Claims a tab for a running conversation of the command (a resumed one counts as chat). */
function running(id: string, command: string, options: { resumed?: boolean; project?: string } = {}): string {
  const tab = claimTab({ sessionId: id, project: options.project ?? PROJECT, command, worktree: null, conversationId: id, resumed: options.resumed });
  uiStore.setSlice("session", { active: true, starting: false, project: options.project ?? PROJECT, command: options.resumed ? null : command });
  return tab!;
}

describe("conversation tabs", () => {
  beforeEach(() => {
    uiStore.reset();
    coreHost();
    withProject();
  });

  it("a sixth tab cannot be opened and a start from a busy tab is refused with the tab limit", () => {
    for (let n = 1; n < TAB_LIMIT; n += 1) expect(openTab()).not.toBeNull();
    expect(openTab()).toBeNull();
    running("s1", "chat");
    expect(sessionStartBlockedReason(uiStore.getState(), "chat")).toBe("limite de 5 abas — feche uma para abrir outra");
    expect(claimTab({ sessionId: "s2", project: PROJECT, command: "chat", worktree: null, conversationId: "s2" })).toBeNull();
  });

  it("switching keeps each tab's session, intent and engine", () => {
    uiStore.setSlice("ui", { commandScreen: "planning", sessionEngine: "codex" });
    const first = uiStore.getState().tabs.activeId;
    running("s1", "planning");
    const second = openTab()!;
    expect(uiStore.getState().session.appSessionId).toBeNull();
    uiStore.setSlice("ui", { commandScreen: "init", sessionEngine: "claude" });
    switchTab(first);
    expect(uiStore.getState().session.appSessionId).toBe("s1");
    expect(uiStore.getState().ui).toMatchObject({ commandScreen: "planning", sessionEngine: "codex" });
    switchTab(second);
    expect(uiStore.getState().ui).toMatchObject({ commandScreen: "init", sessionEngine: "claude" });
  });

  it("closing the only tab leaves one fresh tab with the same intent and engine", () => {
    uiStore.setSlice("ui", { commandScreen: "init", sessionEngine: "codex" });
    const only = running("s1", "init");
    closeTab(only);
    const { tabs, session } = uiStore.getState();
    expect(tabs.items).toHaveLength(1);
    expect(tabs.items[0]).toMatchObject({ commandScreen: "init", engine: "codex", sessionId: null });
    expect(session.appSessionId).toBeNull();
  });

  it("closing the active tab activates the next one, else the previous one", () => {
    const a = uiStore.getState().tabs.activeId;
    const b = openTab()!;
    const c = openTab()!;
    switchTab(b);
    closeTab(b);
    expect(uiStore.getState().tabs.activeId).toBe(c);
    closeTab(c);
    expect(uiStore.getState().tabs.activeId).toBe(a);
  });

  describe("a new conversation goes to the first tab without a session, else to a new tab", () => {
    /**
     * Builds the tabs from a layout (a session id, or null for a free tab), activates one, asks for
     * a new conversation; answers the number of tabs and the active one's place among them.
     */
    function afterNewConversation(layout: Array<string | null>, active: number): { tabs: number; active: number } {
      const ids = layout.map((session, index) => {
        const id = index === 0 ? uiStore.getState().tabs.activeId : openTab()!;
        if (session !== null) running(session, "chat");
        return id;
      });
      switchTab(ids[active]);
      selectFreeOrNewTab();
      const { tabs } = uiStore.getState();
      return { tabs: tabs.items.length, active: tabs.items.findIndex((tab) => tab.id === tabs.activeId) };
    }

    it.each<[string, Array<string | null>, number, { tabs: number; active: number }]>([
      ["the active tab is the only free one: it stays", ["s1", null], 1, { tabs: 2, active: 1 }],
      ["a free tab before the active one is chosen", [null, "s1"], 1, { tabs: 2, active: 0 }],
      ["the first of two free tabs is chosen", ["s1", null, null], 0, { tabs: 3, active: 1 }],
      ["a free active tab after a free one gives way to the first", [null, "s1", null], 2, { tabs: 3, active: 0 }],
      ["no free tab: a new one opens at the end", ["s1", "s2"], 0, { tabs: 3, active: 2 }],
    ])("%s", (_name, layout, active, expected) => {
      expect(afterNewConversation(layout, active)).toEqual(expected);
    });

    it("no free tab among five: nothing changes", () => {
      const layout = ["s1", "s2", "s3", "s4", "s5"];
      expect(afterNewConversation(layout, 2)).toEqual({ tabs: 5, active: 2 });
    });
  });

  it("a start refused outright goes back to the tab the user was in", () => {
    const first = uiStore.getState().tabs.activeId;
    running("s1", "chat");
    claimTab({ sessionId: "s2", project: PROJECT, command: "chat", worktree: null, conversationId: "s2" });
    expect(uiStore.getState().tabs.items).toHaveLength(2);
    releaseTab("s2", first);
    expect(uiStore.getState().tabs.items).toHaveLength(1);
    expect(uiStore.getState().session.appSessionId).toBe("s1");
  });

  it("a refused start in the tab itself leaves it fresh; a rejection keeps the reason", () => {
    const first = uiStore.getState().tabs.activeId;
    claimTab({ sessionId: "s1", project: PROJECT, command: "init", worktree: null, conversationId: "s1" });
    releaseTab("s1", first);
    expect(uiStore.getState().tabs.items[0]).toMatchObject({ sessionId: null, conversationId: null });
    expect(uiStore.getState().session.starting).toBe(false);
    claimTab({ sessionId: "s3", project: PROJECT, command: "init", worktree: null, conversationId: "s3" });
    rejectTab(first, "sem plugin", { code: "plugin_missing" });
    expect(uiStore.getState().tabs.items[0]).toMatchObject({ rejection: "sem plugin", sessionId: null, conversationId: null });
    expect(uiStore.getState().session.blocked).toEqual({ code: "plugin_missing" });
  });

  it.each([
    { name: "planning beside planning conflicts only as worktree", busy: ["planning"], start: "planning", conflict: { kind: "planningWorktree" } },
    { name: "init beside planning is exclusive", busy: ["planning"], start: "init", conflict: { kind: "exclusive", command: "planning" } },
    { name: "chat always starts", busy: ["init", "planning"], start: "chat", conflict: null },
    { name: "a resumed tab counts as chat", busy: ["resumed"], start: "init", conflict: null },
    { name: "another project does not conflict", busy: ["other"], start: "init", conflict: null },
  ])("$name", ({ busy, start, conflict }) => {
    busy.forEach((command, index) => {
      if (index > 0) openTab();
      if (command === "resumed") running(`b${index}`, "chat", { resumed: true });
      else if (command === "other") running(`b${index}`, "init", { project: "/outro" });
      else running(`b${index}`, command);
    });
    expect(startConflict(uiStore.getState(), PROJECT, start)).toEqual(conflict);
  });

  it("the start reasons come in order: project, conflict, engine", () => {
    const state = () => uiStore.getState();
    running("s1", "planning");
    openTab();
    expect(sessionStartBlockedReason(state(), "init")).toBe(
      "Planejar uma funcionalidade em andamento nesta pasta; aguarde o fim ou cancele para iniciar outra conversa",
    );
    uiStore.setSlice("engines", { items: [], checking: true, checkedAt: null });
    expect(sessionStartBlockedReason(state(), "chat")).toBe("requer claude: verificando…");
    uiStore.setSlice("engines", { items: [], checking: false, checkedAt: 1 });
    expect(sessionStartBlockedReason(state(), "chat")).toBe("requer claude: não instalado");
    uiStore.setSlice("project", { current: null });
    expect(sessionStartBlockedReason(state(), "chat")).toBe("Abra um projeto");
  });
});
