// Where a popup (a menu, a list, a small panel) opens beside what opened it: below when it fits,
// above when there is more room there, and never past the window's edges. The popup is held to
// the room it has; what does not fit scrolls inside it.

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface PopupPlace {
  left: number;
  top: number;
  /** The most the popup may be tall or wide here; past it, it scrolls. */
  maxHeight: number;
  maxWidth: number;
  side: "below" | "above";
}

/** How the popup lines up with its anchor: their left edges, or their right edges. */
export type PopupAlign = "start" | "end";

/** The space kept between the popup and its anchor, and between the popup and the window's edges. */
export const POPUP_GAP = 4;
export const WINDOW_MARGIN = 4;

/**
 * The place of a popup of `popup` size opened from `anchor` in a `window`-sized viewport (all in
 * viewport pixels). Below the anchor when it fits there or there is no more room above; above
 * otherwise. Lined up with the anchor's `align` edge, then moved inside the window.
 */
export function placePopup(anchor: Rect, popup: Size, window: Size, align: PopupAlign = "start"): PopupPlace {
  const below = window.height - WINDOW_MARGIN - (anchor.bottom + POPUP_GAP);
  const above = anchor.top - POPUP_GAP - WINDOW_MARGIN;
  const side = popup.height <= below || below >= above ? "below" : "above";
  const maxHeight = Math.max(0, side === "below" ? below : above);
  const height = Math.min(popup.height, maxHeight);
  const top = side === "below" ? anchor.bottom + POPUP_GAP : anchor.top - POPUP_GAP - height;

  const maxWidth = Math.max(0, window.width - 2 * WINDOW_MARGIN);
  const width = Math.min(popup.width, maxWidth);
  const lined = align === "start" ? anchor.left : anchor.right - width;
  const left = Math.max(WINDOW_MARGIN, Math.min(lined, window.width - WINDOW_MARGIN - width));
  return { left, top, maxHeight, maxWidth, side };
}
