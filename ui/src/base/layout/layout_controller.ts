// The window's layout state: the stored sizes and manual visibility, the temporary override,
// focus mode, the 300 ms save of the `layout` preference, and the resize reports of the panel
// component. The provider wraps one controller; the workbench gives it the panel driver.
import { readPreference, writePreference } from "../preferences";
import type { Mode } from "../store_state";
import { translate } from "../translate";
import {
  PANELS,
  effectiveLayout,
  fillingPanel,
  hideReasonOf,
  layoutToPref,
  normaliseLayout,
  settleVisibility,
  targetVisibility,
  visibleOf,
  type EffectiveLayout,
  type ManualVisibility,
  type Override,
  type PanelName,
  type StoredLayout,
  type Visible,
  type VisibilityAction,
} from "./layout_model";
import { readResizeReport } from "./resize_reports";

export const SAVE_DELAY_MS = 300;
const MAX_REAPPLY = 3;

/** What the workbench does to bring the panel component to a layout. */
export interface PanelDriver {
  apply(layout: EffectiveLayout): void;
}

export interface LayoutEnvironment {
  hasProject(): boolean;
  /** Brings the project screen to the front. */
  showProjectScreen(): void;
  /** Whether a separator drag of the user is under way. */
  userDrag(): boolean;
}

export interface LayoutSnapshot {
  layout: EffectiveLayout | null;
  mode: Mode;
  manual: ManualVisibility;
  focused: PanelName | null;
}

interface FocusMemory {
  override: Override;
  element: HTMLElement | null;
}

export class LayoutController {
  private stored: StoredLayout | null = null;
  private override: Override = {};
  private focused: PanelName | null = null;
  private memory: FocusMemory | null = null;
  private lastFocusedPanel: PanelName | null = null;
  private dirty = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private driver: PanelDriver | null = null;
  private reapplied = 0;
  /** The window's size when the layout was last brought to the panels. */
  private appliedAt: { width: number; height: number } | null = null;
  private settlingPanels = new Set<PanelName>();
  private listeners = new Set<() => void>();
  private snapshot: LayoutSnapshot;

  constructor(
    private mode: Mode,
    private readonly env: LayoutEnvironment,
  ) {
    this.snapshot = { layout: null, mode, manual: {}, focused: null };
  }

  /** Reads the stored layout once; a failed read gives the defaults. */
  async load(): Promise<void> {
    let value: unknown = null;
    let bounds: { width: number; height: number } | null = null;
    try {
      value = await readPreference("layout");
      bounds = { width: window.innerWidth, height: window.innerHeight };
    } catch {
      value = null;
    }
    this.stored = normaliseLayout(value, bounds);
    this.changed(true);
  }

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  getSnapshot = () => this.snapshot;

  attachDriver(driver: PanelDriver | null): void {
    this.driver = driver;
    if (driver) this.applyToPanels();
  }

  layoutOf(mode: Mode): EffectiveLayout | null {
    return this.stored ? effectiveLayout(mode, this.stored, {}, this.env.hasProject()) : null;
  }

  /** The reason the panel cannot be hidden; in focus mode, on the layout from before focus. */
  hideReason(panel: PanelName): string | null {
    if (!this.stored) return null;
    const override = this.memory ? this.memory.override : this.override;
    const visible = visibleOf(effectiveLayout(this.mode, this.stored, override, this.env.hasProject()));
    const key = hideReasonOf(visible, panel);
    return key ? translate(key) : null;
  }

  show = (panel: PanelName) => this.userAction(panel, "show");
  hide = (panel: PanelName) => this.userAction(panel, "hide");
  toggle = (panel: PanelName) => this.userAction(panel, "toggle");

  /** A user change of several panels at once, stored as manual visibility. */
  applyVisibility = (target: Visible) => {
    if (!this.stored) return;
    this.leaveFocus();
    const settled = settleVisibility(target, this.env.hasProject());
    if (settled) this.storeVisibility(settled);
  };

  /** Brings the project screen back and shows the panel, unless it is the focused one. */
  reveal = (panel: PanelName) => {
    this.env.showProjectScreen();
    if (this.focused !== panel) this.show(panel);
  };

  autoShow = (panel: PanelName) => this.temporary(panel, "show");
  autoHide = (panel: PanelName) => this.temporary(panel, "hide");

  enterFocus = (panel: PanelName) => {
    if (!this.stored || this.focused === panel) return;
    if (!this.env.hasProject() && (panel === "sidebar" || panel === "planejamento")) return;
    if (this.focused === null) {
      this.flush();
      const active = document.activeElement as HTMLElement | null;
      this.memory = { override: { ...this.override }, element: active && active !== document.body ? active : null };
    }
    const override: Override = {};
    for (const other of PANELS) override[other] = other === panel;
    this.override = override;
    this.focused = panel;
    this.changed(true);
  };

  exitFocus = () => {
    if (this.focused === null) return;
    const memory = this.memory;
    this.override = memory ? memory.override : {};
    this.focused = null;
    this.memory = null;
    this.changed(true);
    if (memory?.element?.isConnected) memory.element.focus();
  };

  /** Leaves focus mode, or focuses the panel, the last focused visible panel or Planejamento. */
  toggleFocus = (panel?: PanelName | null) => {
    if (this.focused !== null) {
      this.exitFocus();
      return;
    }
    const visible = this.snapshot.layout ? visibleOf(this.snapshot.layout) : null;
    const target =
      panel ??
      (this.lastFocusedPanel && visible?.[this.lastFocusedPanel] ? this.lastFocusedPanel : null) ??
      (visible?.planejamento ? "planejamento" : null);
    if (target) this.enterFocus(target);
  };

  /** Remembers which panel holds the keyboard focus, for `toggleFocus` without a panel. */
  noteFocusedPanel(panel: PanelName | null): void {
    if (panel) this.lastFocusedPanel = panel;
  }

  /** The layout follows `ui.mode`: focus ends, the override empties, the mode's sizes apply. */
  syncMode(mode: Mode): void {
    if (mode === this.mode) return;
    this.leaveFocus();
    this.override = {};
    this.mode = mode;
    this.changed(true);
  }

  /** A project came or went: focus ends and the layout applies again. */
  syncProject(): void {
    this.leaveFocus();
    this.override = {};
    this.changed(true);
  }

  /** A resize report of the panel component, in pixels. */
  panelResized = (panel: PanelName, size: number, dependent: boolean) => {
    const layout = this.snapshot.layout;
    if (!this.stored || !layout) return;
    const bound = panel === "terminal" ? window.innerHeight : window.innerWidth;
    const windowResized = this.appliedAt?.width !== window.innerWidth || this.appliedAt?.height !== window.innerHeight;
    const outcome = readResizeReport(size, {
      focused: this.focused !== null,
      userDrag: this.env.userDrag(),
      collapsed: layout[panel].collapsed,
      bound,
      settling: this.settlingPanels.has(panel),
      dependent,
      fills: fillingPanel(visibleOf(layout)) === panel,
      windowResized,
    });
    switch (outcome.kind) {
      case "ignore":
        return;
      case "size":
        this.reapplied = 0;
        this.setSize(panel, outcome.size);
        return;
      case "manual":
        this.reapplied = 0;
        this.stored.manual = { ...this.stored.manual, [panel]: outcome.value };
        this.dropOverride(panel);
        if (outcome.size !== undefined) this.setSize(panel, outcome.size);
        this.markDirty();
        this.changed(false);
        return;
      case "autoHide":
        this.override = { ...this.override, [panel]: false };
        this.changed(false);
        return;
      case "reapply":
        // Each new window size gets its own fit.
        if (windowResized) this.reapplied = 0;
        if (this.reapplied >= MAX_REAPPLY) return;
        this.reapplied += 1;
        this.applyToPanels();
    }
  };

  /** Writes a pending change now. */
  flush = () => {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    if (!this.dirty || !this.stored) return;
    this.dirty = false;
    void writePreference("layout", layoutToPref(this.stored));
  };

  private userAction(panel: PanelName, action: VisibilityAction): void {
    if (!this.stored) return;
    this.leaveFocus();
    const current = visibleOf(this.currentLayout());
    const target = targetVisibility(current, panel, action, this.env.hasProject());
    if (target) this.storeVisibility(target);
  }

  private storeVisibility(target: Visible): void {
    const current = visibleOf(this.currentLayout());
    const hasProject = this.env.hasProject();
    let stored = false;
    for (const panel of PANELS) {
      if (target[panel] === current[panel]) continue;
      if (!hasProject && (panel === "sidebar" || panel === "planejamento")) {
        this.override = { ...this.override, [panel]: target[panel] };
        continue;
      }
      this.stored!.manual = { ...this.stored!.manual, [panel]: target[panel] ? "open" : "closed" };
      this.dropOverride(panel);
      stored = true;
    }
    if (stored) this.markDirty();
    this.changed(true);
  }

  private temporary(panel: PanelName, action: VisibilityAction): void {
    if (!this.stored || this.focused !== null) return;
    const current = visibleOf(this.currentLayout());
    const target = targetVisibility(current, panel, action, this.env.hasProject());
    if (!target) return;
    for (const name of PANELS) {
      if (target[name] !== current[name]) this.override = { ...this.override, [name]: target[name] };
    }
    this.changed(true);
  }

  private leaveFocus(): void {
    if (this.focused === null) return;
    this.override = this.memory ? this.memory.override : {};
    this.focused = null;
    this.memory = null;
  }

  private dropOverride(panel: PanelName): void {
    if (!(panel in this.override)) return;
    const { [panel]: _dropped, ...rest } = this.override;
    this.override = rest;
  }

  private setSize(panel: PanelName, size: number): void {
    const sizes = this.stored!.sizes;
    if (sizes[this.mode][panel] === size) return;
    this.stored!.sizes = { ...sizes, [this.mode]: { ...sizes[this.mode], [panel]: size } };
    this.markDirty();
    this.changed(false);
  }

  private markDirty(): void {
    if (this.focused !== null) return;
    this.dirty = true;
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(this.flush, SAVE_DELAY_MS);
  }

  private currentLayout(): EffectiveLayout {
    return effectiveLayout(this.mode, this.stored!, this.override, this.env.hasProject());
  }

  /** Publishes a new snapshot and, when visibility or sizes should reach the panels, applies them. */
  private changed(apply: boolean): void {
    const layout = this.stored ? this.currentLayout() : null;
    const before = this.snapshot.layout;
    this.snapshot = { layout, mode: this.mode, manual: this.stored?.manual ?? {}, focused: this.focused };
    if (apply && layout) {
      this.markSettling(before, layout);
      this.applyToPanels();
    }
    for (const listener of [...this.listeners]) listener();
  }

  /** After the system changes visibility, reports of the panels that kept theirs are ignored briefly. */
  private markSettling(before: EffectiveLayout | null, after: EffectiveLayout): void {
    if (!before) return;
    const changed = PANELS.some((panel) => before[panel].collapsed !== after[panel].collapsed);
    if (!changed) return;
    this.settlingPanels = new Set(PANELS.filter((panel) => before[panel].collapsed === after[panel].collapsed));
    const settling = this.settlingPanels;
    const clear = () => {
      if (this.settlingPanels === settling) this.settlingPanels = new Set();
    };
    requestAnimationFrame(() => requestAnimationFrame(clear));
    document.addEventListener("pointerdown", clear, { once: true, capture: true });
  }

  private applyToPanels(): void {
    if (!this.driver || !this.snapshot.layout) return;
    this.appliedAt = { width: window.innerWidth, height: window.innerHeight };
    this.driver.apply(this.snapshot.layout);
  }
}
