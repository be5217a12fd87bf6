// Selectors the shell shares. They answer values held in the state or plain values, never new
// objects, so components that use them redraw only on real changes.
import type { StoreState } from "./store_state";

function waitsForUser(session: StoreState["session"] | undefined): boolean {
  return !!session && (session.asks.length > 0 || session.permissions.length > 0);
}

/** Whether some conversation tab's session has a pending question or permission request. */
export function needsYou(state: StoreState): boolean {
  if (waitsForUser(state.session)) return true;
  return state.tabs.items.some((tab) => tab.id !== state.tabs.activeId && waitsForUser(tab.session));
}

/** Staged, unstaged and untracked entries of the git status; 0 while there is none. */
export function changeCount(state: StoreState): number {
  const status = state.git.status;
  if (!status) return 0;
  return status.staged.length + status.unstaged.length + status.untracked.length;
}

/** The mode the center shows: the chosen mode with a project open, else "inicio". */
export function effectiveMode(state: StoreState) {
  return state.project.current ? state.ui.mode : "inicio";
}
