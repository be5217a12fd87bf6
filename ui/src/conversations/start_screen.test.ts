import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { coreHost, PROJECT } from "../test/core_events";
import { newConversationBlockedReason, showStartComposer } from "./start_screen";
import { claimTab, openTab, switchTab, TAB_LIMIT } from "./tabs";

/** Claims the active tab (or a new one) for a conversation, running or already finished. */
function conversation(id: string, state: "running" | "finished"): string {
  const tab = claimTab({ sessionId: id, project: PROJECT, command: "planning", worktree: null, conversationId: id })!;
  uiStore.setSlice("session", { starting: false, project: PROJECT, command: "planning", active: state === "running", result: state === "finished" ? { subtype: "success" } : null });
  return tab;
}

const LIMIT_TEXT = "limite de 5 abas — feche uma para abrir outra";

describe("the start composer of a new conversation", () => {
  beforeEach(() => {
    uiStore.reset();
    coreHost();
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } });
    uiStore.setSlice("ui", { commandScreen: "chat" });
  });

  it.each([
    { tabs: "a fresh active tab", set: () => null, newTab: false },
    { tabs: "a finished conversation in the active tab", set: () => conversation("s1", "finished"), newTab: true },
    { tabs: "a running conversation in the active tab", set: () => conversation("s1", "running"), newTab: true },
  ])("opens with the keyboard in its box beside $tabs", ({ set, newTab }) => {
    set();
    const before = uiStore.getState().tabs;
    expect(newConversationBlockedReason(uiStore.getState())).toBeNull();
    showStartComposer("planning");
    const { tabs, session, ui } = uiStore.getState();
    expect(tabs.items).toHaveLength(before.items.length + (newTab ? 1 : 0));
    expect(tabs.activeId === before.activeId).toBe(!newTab);
    expect(session.appSessionId).toBeNull();
    expect(ui).toMatchObject({ commandScreen: "planning", modeFocus: "planning" });
  });

  it("takes a free tab before it opens one", () => {
    const free = uiStore.getState().tabs.activeId;
    openTab();
    conversation("s1", "finished");
    showStartComposer("planning");
    expect(uiStore.getState().tabs.items).toHaveLength(2);
    expect(uiStore.getState().tabs.activeId).toBe(free);
    expect(uiStore.getState().ui).toMatchObject({ commandScreen: "planning", modeFocus: "planning" });
  });

  it("leaves the tabs as they are, with the limit as its reason, when every tab holds a conversation", () => {
    for (let n = 1; n <= TAB_LIMIT; n += 1) conversation(`s${n}`, "finished");
    const first = uiStore.getState().tabs.items[0].id;
    switchTab(first);
    const before = uiStore.getState().tabs;
    expect(newConversationBlockedReason(uiStore.getState())).toBe(LIMIT_TEXT);
    showStartComposer("planning");
    expect(uiStore.getState().tabs).toEqual(before);
    expect(uiStore.getState().ui.modeFocus).toBeNull();
  });
});
