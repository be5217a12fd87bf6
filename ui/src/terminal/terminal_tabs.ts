// The terminal tabs of one pane as a reducer: plain shell tabs, request tabs (an install or an
// assistant's login), what a request, a close and a process end do to them.
import { translate } from "../base/translate";
import type { TerminalRequest } from "./terminal_requests";

export interface TerminalTab {
  id: string;
  title: string;
  login: boolean;
  cmd?: string;
  engine?: string;
  exitCode?: number;
}

export interface TabsState {
  tabs: TerminalTab[];
  activeId: string | null;
  focusKey: number;
  nextShell: number;
  defaultCreated: boolean;
}

export type TabsAction =
  | { type: "defaultShell" }
  | { type: "request"; request: TerminalRequest }
  | { type: "newShell" }
  | { type: "select"; id: string }
  | { type: "close"; id: string }
  | { type: "exited"; id: string; code: number };

export function shellTab(number: number): TerminalTab {
  const word = translate("terminal.default");
  return { id: `shell-${number}`, title: number === 1 ? word : `${word} ${number}`, login: false };
}

export function initialTabs(defaultShell: boolean): TabsState {
  return defaultShell
    ? { tabs: [shellTab(1)], activeId: "shell-1", focusKey: 0, nextShell: 2, defaultCreated: true }
    : { tabs: [], activeId: null, focusKey: 0, nextShell: 2, defaultCreated: false };
}

const activate = (state: TabsState, tabs: TerminalTab[], id: string): TabsState => ({
  ...state,
  tabs,
  activeId: id,
  focusKey: state.focusKey + 1,
});

function withoutTab(state: TabsState, id: string): TabsState {
  const index = state.tabs.findIndex((tab) => tab.id === id);
  if (index < 0) return state;
  const tabs = state.tabs.filter((tab) => tab.id !== id);
  if (state.activeId !== id) return { ...state, tabs };
  const next = tabs[index] ?? tabs[tabs.length - 1] ?? null;
  return { ...state, tabs, activeId: next ? next.id : null };
}

function requested(state: TabsState, request: TerminalRequest): TabsState {
  const id = `login-${request.id}`;
  if (state.tabs.some((tab) => tab.id === id)) return state;
  const tab: TerminalTab = { id, title: request.title, login: true, cmd: request.cmd };
  if (request.engine === undefined) return activate(state, [...state.tabs, tab], id);
  tab.engine = request.engine;
  const index = state.tabs.findIndex((open) => open.login && open.engine === request.engine);
  if (index < 0) return activate(state, [...state.tabs, tab], id);
  const same = state.tabs[index];
  if (same.exitCode === undefined) return activate(state, state.tabs, same.id);
  const tabs = [...state.tabs];
  tabs[index] = tab;
  return activate(state, tabs, id);
}

export function tabsReducer(state: TabsState, action: TabsAction): TabsState {
  switch (action.type) {
    case "defaultShell":
      if (state.defaultCreated) return state;
      return { ...state, tabs: [shellTab(1), ...state.tabs], activeId: state.activeId ?? "shell-1", defaultCreated: true };
    case "request":
      return requested(state, action.request);
    case "newShell": {
      const tab = shellTab(state.nextShell);
      return { ...activate(state, [...state.tabs, tab], tab.id), nextShell: state.nextShell + 1 };
    }
    case "select":
      return state.tabs.some((tab) => tab.id === action.id) ? activate(state, state.tabs, action.id) : state;
    case "close":
      return withoutTab(state, action.id);
    case "exited": {
      const tab = state.tabs.find((open) => open.id === action.id);
      if (!tab) return state;
      if (tab.engine !== undefined && action.code !== 0) {
        return { ...state, tabs: state.tabs.map((open) => (open.id === tab.id ? { ...open, exitCode: action.code } : open)) };
      }
      return withoutTab(state, action.id);
    }
  }
}
