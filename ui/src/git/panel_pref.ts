// The git panel's layout as the preference `git.panel:<project path>`: a stored value that does
// not have the right shape gives the defaults as a whole.
import type { UiSlice } from "../base/store_state";

export interface PanelLayout {
  sections: UiSlice["gitSections"];
  changesView: UiSlice["gitChangesView"];
  showBuilds: boolean;
}

export function defaultPanelLayout(): PanelLayout {
  return { sections: { staged: true, changes: true, graph: true, worktrees: true }, changesView: "list", showBuilds: false };
}

export function panelPrefKey(root: string): string {
  return `git.panel:${root}`;
}

export function readPanelLayout(stored: unknown): PanelLayout {
  let value = stored;
  if (typeof value === "string") {
    try {
      value = JSON.parse(value);
    } catch {
      return defaultPanelLayout();
    }
  }
  if (value === null || typeof value !== "object" || Array.isArray(value)) return defaultPanelLayout();
  const record = value as Record<string, unknown>;
  const names = ["staged", "changes", "graph", "worktrees"] as const;
  if (!names.every((name) => typeof record[name] === "boolean")) return defaultPanelLayout();
  const view = record.changesView;
  if (view !== undefined && view !== "list" && view !== "tree") return defaultPanelLayout();
  if (record.showBuilds !== undefined && typeof record.showBuilds !== "boolean") return defaultPanelLayout();
  return {
    sections: { staged: record.staged as boolean, changes: record.changes as boolean, graph: record.graph as boolean, worktrees: record.worktrees as boolean },
    changesView: view ?? "list",
    showBuilds: (record.showBuilds as boolean | undefined) ?? false,
  };
}

export function panelPrefValue(layout: PanelLayout): Record<string, unknown> {
  return { ...layout.sections, changesView: layout.changesView, showBuilds: layout.showBuilds };
}
