// Waiting on something outside the page (a file, the core's log, git) with a limit.

export const WAIT_MS = 30_000;

/** Polls until the check answers a value other than undefined; fails after `limitMs`. */
export async function until<T>(
  what: string,
  check: () => Promise<T | undefined> | T | undefined,
  limitMs = WAIT_MS,
): Promise<T> {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = await check();
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`esperou demais por: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
