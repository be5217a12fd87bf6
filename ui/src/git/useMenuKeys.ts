// Keys of a small menu of buttons: arrows move with wrap-around, Home and End jump, Escape and a
// press outside close it. The first entry takes the focus when it opens. The menu opens where it
// fits beside its parent, lined up with the parent's `align` edge.
import { useEffect, useRef, type KeyboardEvent } from "react";
import type { PopupAlign } from "../base/controls/popup_placement";
import { usePopupPlacement } from "../base/controls/usePopupPlacement";

export function useMenuKeys(open: boolean, close: () => void, align: PopupAlign = "start") {
  const ref = useRef<HTMLDivElement>(null);
  usePopupPlacement(ref, open, { align });
  const closeRef = useRef(close);
  closeRef.current = close;
  useEffect(() => {
    if (!open) return;
    ref.current?.querySelector<HTMLElement>("[role=menuitem],[role=option]")?.focus();
    const onPointer = (event: PointerEvent) => {
      const box = ref.current;
      if (box && !box.contains(event.target as Node) && !box.parentElement?.contains(event.target as Node)) closeRef.current();
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [open]);
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const items = Array.from(ref.current?.querySelectorAll<HTMLElement>("[role=menuitem]") ?? []);
    const index = items.indexOf(document.activeElement as HTMLElement);
    let next: number | null = null;
    if (event.key === "ArrowDown") next = (index + 1) % items.length;
    else if (event.key === "ArrowUp") next = (index - 1 + items.length) % items.length;
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = items.length - 1;
    else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      closeRef.current();
      return;
    }
    if (next !== null && items.length > 0) {
      event.preventDefault();
      items[next].focus();
    }
  };
  return { ref, onKeyDown };
}
