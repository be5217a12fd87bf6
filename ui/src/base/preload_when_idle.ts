// Fetches a lazily loaded module once the page has drawn its screen and has time to spare, so that
// opening what the module holds later does not wait on loading it.

/** Where the page offers no idle callback: how long after the next frame the load starts. */
const FALLBACK_DELAY_MS = 500;
/** The longest an idle callback waits for the page to become idle. */
const IDLE_LIMIT_MS = 2_000;

/** Starts `preload` after the next frame, when the page is idle; answers a function that cancels it. */
export function preloadWhenIdle(preload: () => Promise<unknown>): () => void {
  const run = () => void preload().catch(() => undefined);
  let cancelWait = () => undefined as void;
  const frame = requestAnimationFrame(() => {
    if (typeof window.requestIdleCallback === "function") {
      const idle = window.requestIdleCallback(run, { timeout: IDLE_LIMIT_MS });
      cancelWait = () => window.cancelIdleCallback(idle);
    } else {
      const timer = window.setTimeout(run, FALLBACK_DELAY_MS);
      cancelWait = () => window.clearTimeout(timer);
    }
  });
  return () => {
    cancelAnimationFrame(frame);
    cancelWait();
  };
}
