// The git panel's layout in the ui slice, stored per project as a preference.
import { errorText, invokeCommand, logToBackend } from "../base/adapter";
import { readPreference } from "../base/preferences";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { panelPrefKey, panelPrefValue, readPanelLayout, type PanelLayout } from "./panel_pref";

function currentLayout(): PanelLayout {
  const ui = uiStore.getState().ui;
  return { sections: ui.gitSections, changesView: ui.gitChangesView, showBuilds: ui.gitShowBuilds };
}

function applyLayout(layout: PanelLayout): void {
  uiStore.setSlice("ui", { gitSections: layout.sections, gitChangesView: layout.changesView, gitShowBuilds: layout.showBuilds });
}

let layoutChanges = 0;

/** Changes the panel layout at once and stores it for the project. */
export function changePanelLayout(root: string, change: (layout: PanelLayout) => PanelLayout): void {
  layoutChanges += 1;
  const next = change(currentLayout());
  applyLayout(next);
  invokeCommand("prefs_set", { key: panelPrefKey(root), value: panelPrefValue(next) }).catch((error: unknown) =>
    logToBackend(translate("git.panel.writeFailed", { root, error: errorText(error) })),
  );
}

/** Loads the stored layout; applied only when nothing changed meanwhile and the project is the same. */
export async function loadPanelLayout(root: string): Promise<void> {
  const changes = layoutChanges;
  let stored: unknown = null;
  try {
    stored = await readPreference(panelPrefKey(root));
  } catch {
    stored = null;
  }
  if (changes !== layoutChanges || uiStore.getState().project.current?.path !== root) return;
  applyLayout(readPanelLayout(stored));
}
