// How a resize report of the panel component is read: a user drag changes sizes and visibility,
// the component's own moves are told apart from the layout's fits and ignored or corrected.

export interface ReportContext {
  /** Focus mode is on. */
  focused: boolean;
  /** A pointer or key press on a separator is under way. */
  userDrag: boolean;
  /** The layout says the panel is hidden. */
  collapsed: boolean;
  /** The window's width (height for the terminal). */
  bound: number;
  /** The system just changed visibility and this panel did not change. */
  settling: boolean;
  /** The panel only moved because its column partner is collapsed. */
  dependent: boolean;
  /** The side panel fills the width of the hidden column: its size there is no one's choice. */
  fills: boolean;
  /** The window has changed size since the layout was last fitted to it. */
  windowResized: boolean;
}

export type ReportOutcome =
  | { kind: "ignore" }
  | { kind: "size"; size: number }
  | { kind: "manual"; value: "open" | "closed"; size?: number }
  | { kind: "autoHide" }
  | { kind: "reapply" };

const IGNORE: ReportOutcome = { kind: "ignore" };

/**
 * What a resize report means. Only a user's drag stores a size: every other report comes from the
 * layout's own fits, the window's size or the component's share-out of free width, and storing it
 * would replace the mode's size with one nobody chose.
 */
export function readResizeReport(size: number, context: ReportContext): ReportOutcome {
  if (context.focused) return IGNORE;
  // A window made narrower leaves the panels less room than their sizes, and the component
  // squeezes one out: the layout is fitted to the window again, so the side panels give way down
  // to their minimums rather than that panel hiding, whatever else is settling meanwhile.
  if (context.windowResized && !context.userDrag && !context.collapsed && size <= 0) return { kind: "reapply" };
  if (context.settling) return IGNORE;
  if (size > context.bound) return IGNORE;
  if (context.collapsed && size <= 0) return IGNORE;
  const rounded = Math.round(size);
  if (context.userDrag) {
    if (!context.collapsed && size <= 0) return { kind: "manual", value: "closed" };
    if (context.collapsed) return { kind: "manual", value: "open", size: rounded };
    return context.dependent || context.fills ? IGNORE : { kind: "size", size: rounded };
  }
  if (!context.collapsed && size <= 0) return { kind: "autoHide" };
  if (context.collapsed) return { kind: "reapply" };
  return IGNORE;
}

const DRAG_REACH_PX = 24;
const DRAG_TAIL_MS = 250;

/**
 * Tells whether the user is dragging a separator: from a pointer press on or within 24 pixels of
 * one until 250 ms after the release, or for 250 ms after a key press on one.
 */
export class DragTracker {
  private pressed = false;
  private until = 0;
  private readonly onPointerDown = (event: PointerEvent) => {
    if (nearSeparator(event)) this.pressed = true;
  };
  private readonly onPointerUp = () => {
    if (!this.pressed) return;
    this.pressed = false;
    this.until = performance.now() + DRAG_TAIL_MS;
  };
  private readonly onKeyDown = (event: KeyboardEvent) => {
    if ((event.target as Element | null)?.closest?.("[data-separator]")) this.until = performance.now() + DRAG_TAIL_MS;
  };

  attach(): () => void {
    document.addEventListener("pointerdown", this.onPointerDown, true);
    document.addEventListener("pointerup", this.onPointerUp, true);
    document.addEventListener("pointercancel", this.onPointerUp, true);
    document.addEventListener("keydown", this.onKeyDown, true);
    return () => {
      document.removeEventListener("pointerdown", this.onPointerDown, true);
      document.removeEventListener("pointerup", this.onPointerUp, true);
      document.removeEventListener("pointercancel", this.onPointerUp, true);
      document.removeEventListener("keydown", this.onKeyDown, true);
    };
  }

  active(): boolean {
    return this.pressed || performance.now() < this.until;
  }
}

/** Controls whose presses are clicks, even beside a separator. */
const CONTROLS = "button, a[href], input, select, textarea, [role='button'], [role='tab'], [role='menuitem']";

function nearSeparator(event: PointerEvent): boolean {
  const target = event.target as Element | null;
  if (target?.closest?.("[data-separator]")) return true;
  if (target?.closest?.(CONTROLS)) return false;
  for (const separator of Array.from(document.querySelectorAll("[data-separator]"))) {
    const box = separator.getBoundingClientRect();
    const dx = Math.max(box.left - event.clientX, 0, event.clientX - box.right);
    const dy = Math.max(box.top - event.clientY, 0, event.clientY - box.bottom);
    if (dx <= DRAG_REACH_PX && dy <= DRAG_REACH_PX && (box.width > 0 || box.height > 0)) return true;
  }
  return false;
}
