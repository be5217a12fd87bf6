// A per-window cache of answers keyed by user epoch, history version and project: loading a key
// drops the project's older keys; the last good answer of each project outlives them.
import { errorText } from "../base/adapter";

export interface CacheEntry<T> {
  status: "loading" | "ready" | "error";
  value: T | null;
  error: string | null;
}

export const ALL_PROJECTS = "\0all";

export function cacheKey(epoch: number, version: number, project: string | null): string {
  return `${epoch}:${version}\0${project ?? "all"}`;
}

function projectOfKey(key: string): string {
  return key.slice(key.indexOf("\0"));
}

export class KeyedCache<T> {
  private readonly entries = new Map<string, CacheEntry<T>>();
  private readonly lastGood = new Map<string, T>();
  private readonly listeners = new Set<() => void>();

  constructor(private readonly fetch: (project: string | null) => Promise<T>) {}

  get(key: string): CacheEntry<T> | undefined {
    return this.entries.get(key);
  }

  lastGoodOf(project: string | null): T | null {
    return this.lastGood.get(project ?? ALL_PROJECTS) ?? null;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }

  /** Loads the key unless present; every other key of the same project is dropped first. */
  load(key: string, project: string | null): void {
    if (this.entries.has(key)) return;
    const own = projectOfKey(key);
    for (const other of [...this.entries.keys()]) if (projectOfKey(other) === own) this.entries.delete(other);
    this.entries.set(key, { status: "loading", value: null, error: null });
    this.notify();
    this.fetch(project).then(
      (value) => {
        if (!this.entries.has(key)) return;
        this.entries.set(key, { status: "ready", value, error: null });
        this.lastGood.set(project ?? ALL_PROJECTS, value);
        this.notify();
      },
      (error) => {
        if (!this.entries.has(key)) return;
        this.entries.set(key, { status: "error", value: null, error: errorText(error) });
        this.notify();
      },
    );
  }

  /** Drops the key and loads it again. */
  reload(key: string, project: string | null): void {
    this.entries.delete(key);
    this.load(key, project);
  }

  /** Forgets everything, last good answers included. */
  clear(): void {
    this.entries.clear();
    this.lastGood.clear();
    this.notify();
  }
}
