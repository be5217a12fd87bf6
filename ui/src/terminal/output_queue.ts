// The terminal output waiting for the emulator, handed out in order as few large pieces: each
// `take` joins the oldest chunks up to `limit` characters (a single larger chunk goes alone).
export class OutputQueue {
  private chunks: string[] = [];
  private head = 0;

  push(text: string): void {
    this.chunks.push(text);
  }

  get empty(): boolean {
    return this.head === this.chunks.length;
  }

  /** The next piece, or null when nothing waits. */
  take(limit: number): string | null {
    if (this.empty) return null;
    const start = this.head;
    let size = this.chunks[start].length;
    let end = start + 1;
    while (end < this.chunks.length && size + this.chunks[end].length <= limit) size += this.chunks[end++].length;
    const text = end - start === 1 ? this.chunks[start] : this.chunks.slice(start, end).join("");
    if (end === this.chunks.length) {
      this.chunks = [];
      this.head = 0;
    } else if (end > 1024 && end * 2 > this.chunks.length) {
      // A backlog that never drains drops what it handed out instead of growing.
      this.chunks = this.chunks.slice(end);
      this.head = 0;
    } else {
      this.head = end;
    }
    return text;
  }
}
