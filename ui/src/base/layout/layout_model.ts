// The workbench layout as data: the four panels, their minimum and default sizes per mode, the
// stored preference `layout` and how it is read back, which panels show, and how sizes fit the
// window. Pure functions only; the provider holds the state.
import { MODES, type Mode } from "../store_state";

export const PANELS = ["sidebar", "center", "planejamento", "terminal"] as const;
export type PanelName = (typeof PANELS)[number];

/** Minimum sizes in pixels: widths, except the terminal's height. */
export const MIN_PANEL_SIZES: Readonly<Record<PanelName, number>> = {
  sidebar: 160,
  center: 200,
  planejamento: 200,
  terminal: 200,
};

export interface PanelDefault {
  size: number;
  shown: boolean;
}

export const MODE_LAYOUT_DEFAULTS: Readonly<Record<Mode, Readonly<Record<PanelName, PanelDefault>>>> = {
  inicio: {
    sidebar: { size: 240, shown: false },
    center: { size: 480, shown: true },
    planejamento: { size: 380, shown: true },
    terminal: { size: 240, shown: false },
  },
  conversar: {
    sidebar: { size: 240, shown: true },
    center: { size: 480, shown: true },
    planejamento: { size: 480, shown: true },
    terminal: { size: 240, shown: false },
  },
  construir: {
    sidebar: { size: 240, shown: true },
    center: { size: 480, shown: true },
    planejamento: { size: 380, shown: false },
    terminal: { size: 240, shown: false },
  },
  revisar: {
    sidebar: { size: 240, shown: false },
    center: { size: 480, shown: true },
    planejamento: { size: 380, shown: false },
    terminal: { size: 240, shown: false },
  },
  codigo: {
    sidebar: { size: 240, shown: true },
    center: { size: 480, shown: true },
    planejamento: { size: 380, shown: true },
    terminal: { size: 240, shown: true },
  },
};

export type ManualVisibility = Partial<Record<PanelName, "open" | "closed">>;
/** Temporary visibility that wins over everything: true shows the panel, false hides it. */
export type Override = Partial<Record<PanelName, boolean>>;
export type PanelSizes = Record<PanelName, number>;
export type ModeSizes = Record<Mode, PanelSizes>;
export type Visible = Record<PanelName, boolean>;

export interface StoredLayout {
  manual: ManualVisibility;
  sizes: ModeSizes;
}

export interface EffectivePanel {
  size: number;
  collapsed: boolean;
}
export type EffectiveLayout = Record<PanelName, EffectivePanel>;

export interface Bounds {
  width: number;
  height: number;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export function defaultSizes(mode: Mode): PanelSizes {
  const defaults = MODE_LAYOUT_DEFAULTS[mode];
  return {
    sidebar: defaults.sidebar.size,
    center: defaults.center.size,
    planejamento: defaults.planejamento.size,
    terminal: defaults.terminal.size,
  };
}

function storedSize(entry: unknown, panel: PanelName, mode: Mode, bounds: Bounds | null): number {
  const fallback = MODE_LAYOUT_DEFAULTS[mode][panel].size;
  const size = isObject(entry) ? entry.size : undefined;
  const bound = bounds ? (panel === "terminal" ? bounds.height : bounds.width) : Infinity;
  const taken = typeof size === "number" && Number.isFinite(size) && size > 0 && size <= bound ? size : fallback;
  return Math.max(taken, MIN_PANEL_SIZES[panel]);
}

/**
 * Reads a stored `layout` value. Anything malformed gives the mode defaults; a version-1 value
 * (the code layout at the top level) becomes the "codigo" sizes; "chat" stands for Planejamento
 * when "planejamento" is missing; sizes outside the window bounds fall back to the defaults.
 */
export function normaliseLayout(value: unknown, bounds: Bounds | null): StoredLayout {
  const stored = isObject(value) ? value : {};
  const version2 = stored.version === 2;
  const modes = isObject(stored.modes) ? stored.modes : {};
  const sizes = {} as ModeSizes;
  for (const mode of MODES) {
    let source: Record<string, unknown> = {};
    if (isObject(modes[mode])) source = modes[mode] as Record<string, unknown>;
    else if (!version2 && mode === "codigo") source = stored;
    const panelSizes = {} as PanelSizes;
    for (const panel of PANELS) {
      const entry = panel === "planejamento" && !isObject(source[panel]) ? source.chat : source[panel];
      panelSizes[panel] = storedSize(entry, panel, mode, bounds);
    }
    sizes[mode] = panelSizes;
  }
  const manual: ManualVisibility = {};
  if (version2 && isObject(stored.panels)) {
    for (const panel of PANELS) {
      const value = stored.panels[panel];
      if (value === "open" || value === "closed") manual[panel] = value;
    }
  }
  return { manual, sizes };
}

/** The preference value of a layout state: version 2, the manual visibility, each mode's sizes. */
export function layoutToPref(layout: StoredLayout): Record<string, unknown> {
  const modes: Record<string, Record<string, { size: number }>> = {};
  for (const mode of MODES) {
    modes[mode] = {};
    for (const panel of PANELS) modes[mode][panel] = { size: layout.sizes[mode][panel] };
  }
  return { version: 2, panels: { ...layout.manual }, modes };
}

/** The panel that shows when everything else would be hidden. */
export function mainPanel(mode: Mode): PanelName {
  return mode === "conversar" ? "planejamento" : "center";
}

/**
 * Each panel's size and whether it is collapsed: the override, else the manual visibility, else
 * the mode's default. Without a project the sidebar and Planejamento stay hidden. When all four
 * would be hidden the mode's main panel shows (the center without a project).
 */
export function effectiveLayout(
  mode: Mode,
  layout: StoredLayout,
  override: Override,
  hasProject: boolean,
): EffectiveLayout {
  const result = {} as EffectiveLayout;
  for (const panel of PANELS) {
    let shown: boolean;
    if (override[panel] !== undefined) shown = override[panel]!;
    else if (layout.manual[panel] !== undefined) shown = layout.manual[panel] === "open";
    else shown = MODE_LAYOUT_DEFAULTS[mode][panel].shown;
    if (!hasProject && (panel === "sidebar" || panel === "planejamento")) shown = false;
    result[panel] = { size: layout.sizes[mode][panel], collapsed: !shown };
  }
  if (PANELS.every((panel) => result[panel].collapsed)) {
    result[hasProject ? mainPanel(mode) : "center"].collapsed = false;
  }
  return result;
}

export function visibleOf(layout: EffectiveLayout): Visible {
  return {
    sidebar: !layout.sidebar.collapsed,
    center: !layout.center.collapsed,
    planejamento: !layout.planejamento.collapsed,
    terminal: !layout.terminal.collapsed,
  };
}

export const columnVisible = (visible: Visible) => visible.center || visible.terminal;

export function visibleCount(visible: Visible): number {
  return PANELS.filter((panel) => visible[panel]).length;
}

export type VisibilityAction = "show" | "hide" | "toggle";

/**
 * The visible set after a user action on one panel, or null when the action is refused (hiding
 * the only visible panel). Without a project the sidebar and Planejamento stay hidden and the
 * center shows when nothing else would.
 */
export function targetVisibility(
  current: Visible,
  panel: PanelName,
  action: VisibilityAction,
  hasProject: boolean,
): Visible | null {
  const show = action === "show" || (action === "toggle" && !current[panel]);
  if (!show && current[panel] && visibleCount(current) === 1) return null;
  return settleVisibility({ ...current, [panel]: show }, hasProject);
}

/** Applies the no-project rule to a target set; null when no panel would be visible. */
export function settleVisibility(target: Visible, hasProject: boolean): Visible | null {
  const next = { ...target };
  if (!hasProject) {
    next.sidebar = false;
    next.planejamento = false;
    if (!next.terminal) next.center = true;
  }
  return visibleCount(next) === 0 ? null : next;
}

/** The reason the panel cannot be hidden: it is the only visible one. */
export function hideReasonOf(visible: Visible, panel: PanelName): string | null {
  return visible[panel] && visibleCount(visible) === 1 ? "layout.hide.lastPanel" : null;
}

/**
 * The side panel that takes the whole free width while the column is hidden: Planejamento when it
 * shows, else the sidebar; null while the column shows or no side panel does.
 */
export function fillingPanel(visible: Visible): "sidebar" | "planejamento" | null {
  if (columnVisible(visible)) return null;
  if (visible.planejamento) return "planejamento";
  return visible.sidebar ? "sidebar" : null;
}

/**
 * Sizes that fit the window: the terminal leaves the center its minimum height, and the visible
 * side panels, largest first, give up width until the center keeps its minimum width. With the
 * column hidden, the sidebar keeps its size (as far as Planejamento keeps its minimum) and the
 * filling panel takes the rest. Unknown bounds (0 or less) leave that direction alone.
 */
export function fitSizes(sizes: PanelSizes, visible: Visible, width: number, height: number): PanelSizes {
  const fitted = { ...sizes };
  if (height > 0 && visible.center && visible.terminal) {
    const most = Math.floor(height - MIN_PANEL_SIZES.center);
    fitted.terminal = Math.max(MIN_PANEL_SIZES.terminal, Math.min(fitted.terminal, most));
  }
  const filling = fillingPanel(visible);
  if (width > 0 && filling === "planejamento" && visible.sidebar) {
    fitted.sidebar = Math.max(MIN_PANEL_SIZES.sidebar, Math.min(fitted.sidebar, Math.floor(width - MIN_PANEL_SIZES.planejamento)));
    fitted.planejamento = width - fitted.sidebar;
  } else if (width > 0 && filling) {
    fitted[filling] = width;
  }
  if (width > 0 && columnVisible(visible)) {
    const sides = (["sidebar", "planejamento"] as const)
      .filter((panel) => visible[panel])
      .sort((a, b) => fitted[b] - fitted[a]);
    let excess = sides.reduce((total, panel) => total + fitted[panel], 0) - Math.floor(width - MIN_PANEL_SIZES.center);
    for (const panel of sides) {
      if (excess <= 0) break;
      const give = Math.min(excess, Math.max(0, fitted[panel] - MIN_PANEL_SIZES[panel]));
      fitted[panel] -= give;
      excess -= give;
    }
  }
  return fitted;
}

/** The width and height the panels share at the first draw, from the main area's size. */
export function firstDrawBounds(mainWidth: number, mainHeight: number, planejamentoHidden: boolean): Bounds {
  const rail = 52;
  return {
    width: mainWidth - rail - (planejamentoHidden ? rail : 0) - 8,
    height: mainHeight - 4,
  };
}
