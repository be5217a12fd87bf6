import { describe, expect, it } from "vitest";
import { initialTabs, tabsReducer, type TabsAction, type TabsState } from "./terminal_tabs";

const run = (state: TabsState, ...actions: TabsAction[]) => actions.reduce(tabsReducer, state);
const login = (id: number, engine?: string) => ({ type: "request" as const, request: { id, cmd: "x login", title: engine ?? "Instalar", engine } });
const view = (state: TabsState) => ({ tabs: state.tabs.map((tab) => `${tab.id}:${tab.title}${tab.exitCode === undefined ? "" : `!${tab.exitCode}`}`), active: state.activeId });

describe("terminal tabs", () => {
  it.each<[string, TabsState, TabsAction[], { tabs: string[]; active: string | null }]>([
    ["a default tab, then + adds numbered ones", initialTabs(true), [{ type: "newShell" }, { type: "newShell" }], { tabs: ["shell-1:Terminal", "shell-2:Terminal 2", "shell-3:Terminal 3"], active: "shell-3" }],
    ["no default tab until the pane shows, then it goes first", initialTabs(false), [login(1), { type: "defaultShell" }, { type: "defaultShell" }], { tabs: ["shell-1:Terminal", "login-1:Instalar"], active: "login-1" }],
    ["a second login of a running engine opens nothing", initialTabs(true), [login(1, "codex"), { type: "select", id: "shell-1" }, login(2, "codex")], { tabs: ["shell-1:Terminal", "login-1:codex"], active: "login-1" }],
    ["a failed login stays marked, and a new request replaces it in place", initialTabs(true), [login(1, "codex"), { type: "newShell" }, { type: "exited", id: "login-1", code: 3 }], { tabs: ["shell-1:Terminal", "login-1:codex!3", "shell-2:Terminal 2"], active: "shell-2" }],
    ["the replacement", initialTabs(true), [login(1, "codex"), { type: "newShell" }, { type: "exited", id: "login-1", code: 3 }, login(2, "codex")], { tabs: ["shell-1:Terminal", "login-2:codex", "shell-2:Terminal 2"], active: "login-2" }],
    ["a login that succeeds closes", initialTabs(true), [login(1, "codex"), { type: "exited", id: "login-1", code: 0 }], { tabs: ["shell-1:Terminal"], active: "shell-1" }],
    ["an install closes whatever its code", initialTabs(true), [login(1), { type: "exited", id: "login-1", code: 2 }], { tabs: ["shell-1:Terminal"], active: "shell-1" }],
    ["the same request twice makes one tab", initialTabs(true), [login(4), login(4)], { tabs: ["shell-1:Terminal", "login-4:Instalar"], active: "login-4" }],
    ["a plain tab ends with its process", initialTabs(true), [{ type: "exited", id: "shell-1", code: 0 }], { tabs: [], active: null }],
    ["closing the active middle tab activates the one in its place", initialTabs(true), [{ type: "newShell" }, { type: "newShell" }, { type: "select", id: "shell-2" }, { type: "close", id: "shell-2" }], { tabs: ["shell-1:Terminal", "shell-3:Terminal 3"], active: "shell-3" }],
    ["closing the active last tab activates the new last", initialTabs(true), [{ type: "newShell" }, { type: "close", id: "shell-2" }], { tabs: ["shell-1:Terminal"], active: "shell-1" }],
    ["closing the last remaining tab leaves none active", initialTabs(true), [{ type: "close", id: "shell-1" }], { tabs: [], active: null }],
  ])("%s", (_, start, actions, expected) => {
    expect(view(run(start, ...actions))).toEqual(expected);
  });

  it("activating by the user or a request moves the focus key; a running login's second request too", () => {
    const state = run(initialTabs(true), { type: "newShell" }, login(1, "claude"), login(2, "claude"), { type: "select", id: "shell-1" });
    expect(state.focusKey).toBe(4);
  });
});
