// A fixed-size ring of the newest items: adding is O(1) and never copies what is kept.
export class LogRing<T> {
  private readonly items: T[] = [];
  private start = 0;

  constructor(readonly capacity: number) {}

  get size(): number {
    return this.items.length;
  }

  push(item: T): void {
    if (this.items.length < this.capacity) this.items.push(item);
    else {
      this.items[this.start] = item;
      this.start = (this.start + 1) % this.capacity;
    }
  }

  /** The kept items, oldest first, appended to the newest of `before` so that at most `capacity` remain. */
  appendedTo(before: readonly T[]): T[] {
    const room = Math.max(0, this.capacity - this.items.length);
    const kept = before.length > room ? before.slice(before.length - room) : [...before];
    for (let i = 0; i < this.items.length; i++) kept.push(this.items[(this.start + i) % this.items.length]);
    return kept;
  }

  clear(): void {
    this.items.length = 0;
    this.start = 0;
  }
}
