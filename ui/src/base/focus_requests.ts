// A command that opens or shows an area hands it the keyboard: the command asks, and the area
// takes the request once it is drawn and can hold the focus (a file still loading, a panel still
// opening, a screen whose module is still loading take it a few frames later).
import { useEffect, useRef } from "react";
import { uiStore, useUiState } from "./store";
import type { FocusArea } from "./store_state";

/** How many animation frames an area keeps trying to take a request before it lets it go. */
const FRAMES_TO_TAKE = 90;

let requests = 0;

/** Asks the area to take the keyboard; a later request replaces it. */
export function requestFocus(area: FocusArea): void {
  requests += 1;
  uiStore.setSlice("ui", { focusRequest: { area, nonce: requests } });
}

/** How many requests were made so far: a command that made one has handed the keyboard over. */
export function focusRequestCount(): number {
  return requests;
}

function dropRequest(nonce: number): void {
  if (uiStore.getState().ui.focusRequest?.nonce === nonce) uiStore.setSlice("ui", { focusRequest: null });
}

/** What one request's attempts share: whether an attempt has already put the focus somewhere in the area. */
export interface FocusAttempt {
  placed: boolean;
}

/**
 * While `ready`, takes the area's pending request: `take` runs now and on the next animation
 * frames until it answers true (the area holds the keyboard, or the user has moved it elsewhere),
 * at most for a second and a half's worth of frames.
 */
export function useFocusRequest(area: FocusArea, ready: boolean, take: (attempt: FocusAttempt) => boolean): void {
  const request = useUiState((state) => state.ui.focusRequest);
  const latest = useRef(take);
  latest.current = take;
  const pending = request !== null && request.area === area ? request.nonce : null;
  useEffect(() => {
    if (!ready || pending === null) return;
    const shared: FocusAttempt = { placed: false };
    let frames = 0;
    let frame = 0;
    const attempt = () => {
      if (latest.current(shared) || ++frames >= FRAMES_TO_TAKE) dropRequest(pending);
      else frame = requestAnimationFrame(attempt);
    };
    attempt();
    return () => cancelAnimationFrame(frame);
  }, [ready, pending]);
}
