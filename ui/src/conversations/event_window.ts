// A conversation's newest events, at most `EVENT_LIMIT` of them, as an immutable value. Windows
// appended one from another share one buffer that is only ever pushed to: each window reads its
// own range of it, so appending to the newest window costs O(1) amortised instead of a copy of
// the whole window, and a window a reader holds never changes.

export const EVENT_LIMIT = 5000;
/** A shared buffer is copied down to its live events once it holds this many. */
const BUFFER_LIMIT = 2 * EVENT_LIMIT;

export class EventWindow {
  private list: readonly unknown[] | null = null;

  private constructor(
    private readonly buffer: unknown[],
    private readonly start: number,
    readonly length: number,
  ) {}

  /** A window of the newest `EVENT_LIMIT` of these events (a copy: the array stays the caller's). */
  static of(events: readonly unknown[]): EventWindow {
    const kept = events.slice(Math.max(0, events.length - EVENT_LIMIT));
    return new EventWindow(kept, 0, kept.length);
  }

  /** A new window with the events added at the end and the oldest dropped past the limit; this one when none are added. */
  append(added: readonly unknown[]): EventWindow {
    if (added.length === 0) return this;
    const fresh = added.length > EVENT_LIMIT ? added.slice(added.length - EVENT_LIMIT) : added;
    const end = this.start + this.length;
    let buffer = this.buffer;
    // Only the newest window of a buffer may push to it; an older one, appended to again, copies.
    if (end !== buffer.length || buffer.length + fresh.length > BUFFER_LIMIT) {
      const kept = Math.min(this.length, EVENT_LIMIT - fresh.length);
      buffer = buffer.slice(end - kept, end);
    }
    for (const event of fresh) buffer.push(event);
    const length = Math.min(this.length + fresh.length, EVENT_LIMIT);
    return new EventWindow(buffer, buffer.length - length, length);
  }

  /** The event at `index`, 0 being the oldest; undefined outside the window. */
  at(index: number): unknown {
    return index >= 0 && index < this.length ? this.buffer[this.start + index] : undefined;
  }

  /** The oldest event that passes the test, or undefined; looks from the oldest end. */
  find(test: (event: unknown) => boolean): unknown {
    for (let index = 0; index < this.length; index += 1) if (test(this.buffer[this.start + index])) return this.buffer[this.start + index];
    return undefined;
  }

  /** Whether any event passes the test. */
  some(test: (event: unknown) => boolean): boolean {
    return this.find(test) !== undefined;
  }

  /** The index of the newest occurrence of the event, or -1; looks from the newest end. */
  lastIndexOf(event: unknown): number {
    for (let index = this.length - 1; index >= 0; index -= 1) if (this.buffer[this.start + index] === event) return index;
    return -1;
  }

  /** The events from `index` to the newest, as a new array. */
  slice(index: number): unknown[] {
    return this.buffer.slice(this.start + Math.max(0, index), this.start + this.length);
  }

  /** The events in order, oldest first, as a frozen array made on first use and kept with this window. */
  items(): readonly unknown[] {
    this.list ??= Object.freeze(this.slice(0));
    return this.list;
  }
}
