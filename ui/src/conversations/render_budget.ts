// A frame's share of costly renders (a message's Markdown parsed and highlighted). The first of a
// frame always runs, later ones while the frame's budget lasts; the rest wait for the next frame
// and show their text plain meanwhile, so a burst of new rows never holds the page for long.
import { useEffect, useReducer, useRef } from "react";

const FRAME_BUDGET_MS = 8;

let budgetStart: number | null = null;
let frame: number | null = null;
const waiting = new Set<() => void>();

function atNextFrame(): void {
  if (frame !== null) return;
  frame = requestAnimationFrame(() => {
    frame = null;
    budgetStart = null;
    const woken = [...waiting];
    waiting.clear();
    for (const wake of woken) wake();
  });
}

function mayRenderNow(): boolean {
  const now = performance.now();
  if (budgetStart === null) {
    budgetStart = now;
    atNextFrame();
    return true;
  }
  return now - budgetStart < FRAME_BUDGET_MS;
}

/** Whether the calling component may do its costly render now; once true, it stays true. */
export function useRenderBudget(): boolean {
  const granted = useRef(false);
  const [, wake] = useReducer((count: number) => count + 1, 0);
  if (!granted.current) granted.current = mayRenderNow();
  useEffect(() => {
    if (granted.current) return;
    waiting.add(wake);
    atNextFrame();
    return () => {
      waiting.delete(wake);
    };
  });
  return granted.current;
}
