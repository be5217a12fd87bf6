// Hiding the project base strip per project, kept as the preference "home.baseDismissed:" + path.
import { readPreference, writePreference } from "../../base/preferences";
import { uiStore } from "../../base/store";

const key = (project: string) => `home.baseDismissed:${project}`;

function known(project: string): boolean {
  return Object.prototype.hasOwnProperty.call(uiStore.getState().ui.baseDismissed, project);
}

function store(project: string, dismissed: boolean): void {
  uiStore.setSlice("ui", (ui) => ({ baseDismissed: { ...ui.baseDismissed, [project]: dismissed } }));
}

/** Reads the project's dismissal once per window; an answer that comes after a dismissal is dropped. */
export async function loadBaseDismissed(project: string): Promise<void> {
  if (known(project)) return;
  let dismissed = false;
  try {
    dismissed = (await readPreference(key(project))) === true;
  } catch {
    dismissed = false;
  }
  if (!known(project)) store(project, dismissed);
}

/** Hides the strip of the project at once and keeps the choice. */
export function dismissBase(project: string): Promise<void> {
  store(project, true);
  return writePreference(key(project), true);
}
