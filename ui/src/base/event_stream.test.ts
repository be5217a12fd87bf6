import { describe, expect, it } from "vitest";
import { EventStreamParser, readEventStream } from "./event_stream";

function parse(pieces: string[]): Array<[string, string]> {
  const events: Array<[string, string]> = [];
  const parser = new EventStreamParser((name, data) => events.push([name, data]));
  for (const piece of pieces) parser.push(piece);
  return events;
}

describe("event stream parser", () => {
  const cases: Array<{ name: string; pieces: string[]; expected: Array<[string, string]> }> = [
    { name: "named events in order", pieces: ["event: a\ndata: 1\n\nevent: b\ndata: 2\n\n"], expected: [["a", "1"], ["b", "2"]] },
    { name: "a line split across pieces", pieces: ["event: pty://da", "ta/1\ndata: {\"x\"", ":1}\n", "\n"], expected: [["pty://data/1", '{"x":1}']] },
    { name: "comments skipped", pieces: [": connected\n\n: keep-alive\n\nevent: a\ndata: 1\n\n"], expected: [["a", "1"]] },
    { name: "data lines joined, one leading space dropped", pieces: ["data:x\ndata:  y\ndata\n\n"], expected: [["message", "x\n y\n"]] },
    { name: "an empty data line is an event", pieces: ["event: a\ndata:\n\n"], expected: [["a", ""]] },
    { name: "no data line, no event; the name does not leak", pieces: ["event: a\n\ndata: 1\n\n"], expected: [["message", "1"]] },
    { name: "CRLF and CR line ends, CRLF split", pieces: ["event: a\r\ndata: 1\r", "\n\r\revent: b\rdata: 2\r\r", "\n"], expected: [["a", "1"], ["b", "2"]] },
    { name: "an unfinished event waits", pieces: ["event: a\ndata: 1\n"], expected: [] },
  ];
  for (const { name, pieces, expected } of cases) {
    it(name, () => expect(parse(pieces)).toEqual(expected));
  }

  it("reads a body whose bytes split a character", async () => {
    const bytes = new TextEncoder().encode("event: a\ndata: \"ação 😀\"\n\n");
    const split = bytes.indexOf(0xc3) + 1;
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        controller.enqueue(bytes.slice(0, split));
        controller.enqueue(bytes.slice(split, split + 9));
        controller.enqueue(bytes.slice(split + 9));
        controller.close();
      },
    });
    const events: Array<[string, string]> = [];
    await readEventStream(body, (name, data) => events.push([name, data]));
    expect(events).toEqual([["a", '"ação 😀"']]);
  });
});
