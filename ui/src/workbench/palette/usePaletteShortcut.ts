// Ctrl+K (or Meta+K) opens the command palette, except inside the terminal view.
import { useEffect, useRef } from "react";
import { insideTerminal } from "../../base/popups";
import { isPaletteKey } from "../shortcuts/shortcut_keys";

export function usePaletteShortcut(open: () => void): void {
  const latest = useRef(open);
  latest.current = open;
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isPaletteKey(event) || insideTerminal(event.target)) return;
      event.preventDefault();
      latest.current();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);
}
