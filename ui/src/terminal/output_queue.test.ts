import { describe, expect, it } from "vitest";
import { OutputQueue } from "./output_queue";

describe("OutputQueue", () => {
  it("hands out every chunk once, in order, joined up to the limit; a larger chunk goes alone", () => {
    const queue = new OutputQueue();
    expect(queue.take(10)).toBeNull();
    for (const chunk of ["ab", "cde", "fghij", "0123456789abc", "x", "yz"]) queue.push(chunk);
    const pieces: string[] = [];
    for (let piece = queue.take(10); piece !== null; piece = queue.take(10)) pieces.push(piece);
    expect(pieces).toEqual(["abcdefghij", "0123456789abc", "xyz"]);
    expect(queue.empty).toBe(true);
  });

  it("keeps what arrives between takes after what was already waiting", () => {
    const queue = new OutputQueue();
    queue.push("1234");
    queue.push("5678");
    expect(queue.take(5)).toBe("1234");
    queue.push("9");
    expect(queue.take(5)).toBe("56789");
    expect(queue.take(5)).toBeNull();
  });

  it("loses nothing across a long backlog that never drains", () => {
    const queue = new OutputQueue();
    let sent = "";
    let got = "";
    for (let round = 0; round < 300; round += 1) {
      for (let chunk = 0; chunk < 10; chunk += 1) {
        const text = `${round}.${chunk};`;
        queue.push(text);
        sent += text;
      }
      got += queue.take(40) ?? "";
    }
    for (let piece = queue.take(40); piece !== null; piece = queue.take(40)) got += piece;
    expect(got).toBe(sent);
  });
});
