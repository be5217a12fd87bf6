// Reading and writing preferences through the backend. A read answers the stored JSON value or
// null; callers pick their own default when a read fails. Writes of the interface's own keys
// never fail an action: their errors are dropped.
import { invokeCommand, listenOwnWindow, subscribeUntilTeardown } from "./adapter";

export function readPreference(key: string): Promise<unknown> {
  return invokeCommand("prefs_get", { key });
}

export async function writePreference(key: string, value: unknown): Promise<void> {
  try {
    await invokeCommand("prefs_set", { key, value });
  } catch {
    // The interface keeps the chosen state; the next start reads the old value.
  }
}

/** Reads a true/false preference; the fallback when missing, not a flag, or unreadable. */
export async function readFlag(key: string, fallback: boolean): Promise<boolean> {
  try {
    const value = await readPreference(key);
    return typeof value === "boolean" ? value : fallback;
  } catch {
    return fallback;
  }
}

interface PreferenceChange {
  key?: unknown;
  value?: unknown;
}

/** Follows `prefs://changed` (sent to every window) and hands each change to the handler of its key. */
export function followPreferenceChanges(handlers: Readonly<Record<string, (value: unknown) => void>>): () => void {
  return subscribeUntilTeardown(() =>
    listenOwnWindow<PreferenceChange>("prefs://changed", (change) => {
      const key = typeof change?.key === "string" ? change.key : "";
      if (Object.hasOwn(handlers, key)) handlers[key](change.value);
    }),
  );
}
