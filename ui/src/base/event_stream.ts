// A Server-Sent Events stream read from a fetch body. The browser's EventSource parses a busy
// stream (a terminal printing megabytes) several times slower than this does, on the same thread
// that has to show what arrives.

export type StreamEventHandler = (name: string, data: string) => void;

/** Turns the stream's text, fed in pieces of any size, into its events, in order. */
export class EventStreamParser {
  private pending = "";
  private name = "";
  private data: string[] = [];

  constructor(private readonly emit: StreamEventHandler) {}

  /** Feeds decoded text; emits every event it completes. Lines end with LF, CRLF or CR. */
  push(text: string): void {
    const buffer = this.pending + text;
    let start = 0;
    let lf = buffer.indexOf("\n");
    let cr = buffer.indexOf("\r");
    for (;;) {
      if (lf >= 0 && lf < start) lf = buffer.indexOf("\n", start);
      if (cr >= 0 && cr < start) cr = buffer.indexOf("\r", start);
      const end = lf < 0 ? cr : cr < 0 ? lf : Math.min(lf, cr);
      // A CR closing the text may be the first half of a CRLF: wait for what follows.
      if (end < 0 || (end === cr && end === buffer.length - 1)) break;
      const line = buffer.slice(start, end);
      start = end === cr && buffer.charCodeAt(end + 1) === 10 ? end + 2 : end + 1;
      this.line(line);
    }
    this.pending = start === 0 ? buffer : buffer.slice(start);
  }

  private line(line: string): void {
    if (line === "") {
      this.dispatch();
      return;
    }
    if (line.charCodeAt(0) === 58) return; // ":" starts a comment
    const colon = line.indexOf(":");
    const field = colon < 0 ? line : line.slice(0, colon);
    let value = colon < 0 ? "" : line.slice(colon + 1);
    if (value.charCodeAt(0) === 32) value = value.slice(1);
    if (field === "event") this.name = value;
    else if (field === "data") this.data.push(value);
  }

  /** An event without a data line is dropped, as the format says. */
  private dispatch(): void {
    const name = this.name || "message";
    const data = this.data;
    this.name = "";
    this.data = [];
    if (data.length > 0) this.emit(name, data.length === 1 ? data[0] : data.join("\n"));
  }
}

/** Reads an event stream body to its end, handing each event to `emit` in order. */
export async function readEventStream(body: ReadableStream<Uint8Array>, emit: StreamEventHandler): Promise<void> {
  const parser = new EventStreamParser(emit);
  const decoder = new TextDecoder();
  const reader = body.getReader();
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      parser.push(decoder.decode(value, { stream: true }));
    }
  } finally {
    reader.releaseLock();
  }
}
