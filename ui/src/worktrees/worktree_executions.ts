// Which run or session works in which worktree (`executions.entries`), and switching the build
// screen and the conversation panel between a worktree's work and the main tree's.
import { uiStore } from "../base/store";
import type { RunFields } from "../base/store_state";
import { executionViews, type ConversationTab } from "./execution_views";
import type { WorktreeExecutionEntry } from "./worktree_types";

function entries(): Record<string, WorktreeExecutionEntry | undefined> {
  return uiStore.getState().executions.entries as Record<string, WorktreeExecutionEntry | undefined>;
}

function currentRunFields(): RunFields {
  executionViews.flushRunLog();
  const { form: _form, externalLock: _lock, ...fields } = uiStore.getState().run;
  return fields;
}

export function registerWorktreeExecution(path: string, record: { mainProject: string; worktreeId: string; branch: string }): void {
  uiStore.setSlice("executions", (executions) => ({
    entries: { ...executions.entries, [path]: { ...(executions.entries[path] as object | undefined), ...record } },
  }));
}

export function forgetWorktreeExecution(path: string): void {
  if (!entries()[path]) return;
  if (uiStore.getState().executions.displayedRun === path) showMainTree("run");
  uiStore.setSlice("executions", (executions) => {
    const { [path]: _gone, ...rest } = executions.entries;
    return { entries: rest };
  });
}

function tabProject(tab: ConversationTab): string | null {
  return executionViews.sessionOfTab(tab).project ?? tab.project;
}

export function showWorktreeExecution(path: string, kind: "run" | "session"): void {
  if (kind === "session") {
    const tab = [...uiStore.getState().tabs.items].reverse().find((item) => tabProject(item) === path);
    if (tab) executionViews.switchTab(tab.id);
    return;
  }
  const { executions } = uiStore.getState();
  const entry = entries()[path];
  if (!entry || executions.displayedRun === path) return;
  const parked = currentRunFields();
  const shown = (entry.run as RunFields | undefined) ?? executionViews.initialRunFields();
  uiStore.setSlice("executions", (current) => {
    const next = { ...current.entries };
    if (current.displayedRun === null) {
      next[path] = { ...entry, run: undefined };
      return { entries: next, mainRun: parked, displayedRun: path };
    }
    const displayed = String(current.displayedRun);
    if (next[displayed]) next[displayed] = { ...(next[displayed] as object), run: parked };
    next[path] = { ...entry, run: undefined };
    return { entries: next, displayedRun: path };
  });
  executionViews.resetRunFields(shown);
}

/** Whether a conversation tab belongs to the main project rather than to a worktree. */
function isMainTab(tab: ConversationTab): boolean {
  const project = tabProject(tab);
  return !tab.worktree && (project === null || !Object.prototype.hasOwnProperty.call(uiStore.getState().executions.entries, project));
}

export function showMainTree(kind: "run" | "session"): void {
  if (kind === "session") {
    const { tabs } = uiStore.getState();
    const active = tabs.items.find((tab) => tab.id === tabs.activeId);
    if (active && isMainTab(active)) return;
    const main = tabs.items.find(isMainTab);
    if (main) executionViews.switchTab(main.id);
    else executionViews.openTab();
    return;
  }
  const { executions } = uiStore.getState();
  if (executions.displayedRun === null) return;
  const displayed = String(executions.displayedRun);
  const parked = currentRunFields();
  const main = (executions.mainRun as RunFields | null) ?? executionViews.initialRunFields();
  uiStore.setSlice("executions", (current) => {
    const next = { ...current.entries };
    if (next[displayed]) next[displayed] = { ...(next[displayed] as object), run: parked };
    return { entries: next, displayedRun: null, mainRun: null };
  });
  executionViews.resetRunFields(main);
}
