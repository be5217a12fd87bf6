// Keeps an open popup where it fits beside its anchor (see popup_placement): placed before it is
// first painted, after every render of its owner (its content may have changed), and again when
// the window resizes or anything scrolls under it. The popup is fixed to the window, so no
// scrolling or clipping panel around its anchor cuts it.
import { useEffect, useLayoutEffect, type RefObject } from "react";
import { placePopup, type PopupAlign, type Rect } from "./popup_placement";

export interface PopupAnchor {
  /** The element the popup opens from; by default the popup's parent element. */
  anchor?: RefObject<HTMLElement | null>;
  /** A point to open from instead of an element (a context menu at the pointer). */
  at?: { x: number; y: number };
  align?: PopupAlign;
  /** The popup is at least as wide as its anchor. */
  matchWidth?: boolean;
}

function anchorRect(popup: HTMLElement, options: PopupAnchor): Rect | null {
  if (options.at) return { left: options.at.x, top: options.at.y, right: options.at.x, bottom: options.at.y };
  const anchor = options.anchor ? options.anchor.current : popup.parentElement;
  return anchor ? anchor.getBoundingClientRect() : null;
}

/** A popup's own limit from its style sheet ("none" is no limit). */
function ownLimit(value: string): number {
  const pixels = parseFloat(value);
  return Number.isFinite(pixels) ? pixels : Infinity;
}

/** The scroll offsets inside the popup, to put back once it has been measured at its natural size. */
function scrolledInside(popup: HTMLElement): Array<[HTMLElement, number]> {
  const scrolled: Array<[HTMLElement, number]> = [];
  for (const element of [popup, ...popup.querySelectorAll<HTMLElement>("*")]) {
    if (element.scrollTop > 0) scrolled.push([element, element.scrollTop]);
  }
  return scrolled;
}

/** Places the popup once, from its natural size, keeping where its lists were scrolled. */
export function placePopupElement(popup: HTMLElement, options: PopupAnchor): void {
  const anchor = anchorRect(popup, options);
  if (!anchor) return;
  const scrolled = scrolledInside(popup);
  const style = popup.style;
  style.position = "fixed";
  style.right = "auto";
  style.bottom = "auto";
  style.maxHeight = "";
  style.maxWidth = "";
  if (options.matchWidth) style.minWidth = `${Math.round(anchor.right - anchor.left)}px`;
  const natural = popup.getBoundingClientRect();
  const computed = window.getComputedStyle(popup);
  const place = placePopup(anchor, { width: natural.width, height: natural.height }, { width: window.innerWidth, height: window.innerHeight }, options.align);
  style.left = `${Math.round(place.left)}px`;
  style.top = `${Math.round(place.top)}px`;
  style.maxHeight = `${Math.floor(Math.min(place.maxHeight, ownLimit(computed.maxHeight)))}px`;
  style.maxWidth = `${Math.floor(Math.min(place.maxWidth, ownLimit(computed.maxWidth)))}px`;
  for (const [element, offset] of scrolled) element.scrollTop = offset;
}

/** Places `popup` while `open`; the options are read at each placing. */
export function usePopupPlacement(popup: RefObject<HTMLElement | null>, open: boolean, options: PopupAnchor = {}): void {
  useLayoutEffect(() => {
    if (open && popup.current) placePopupElement(popup.current, options);
  });
  const { anchor, at, align, matchWidth } = options;
  useEffect(() => {
    if (!open) return;
    const again = (event: Event) => {
      const element = popup.current;
      if (!element || (event.target instanceof Node && element.contains(event.target))) return;
      placePopupElement(element, { anchor, at, align, matchWidth });
    };
    window.addEventListener("resize", again);
    document.addEventListener("scroll", again, { capture: true, passive: true });
    return () => {
      window.removeEventListener("resize", again);
      document.removeEventListener("scroll", again, { capture: true });
    };
  }, [open, popup, anchor, at, align, matchWidth]);
}
