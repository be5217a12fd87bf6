import { describe, expect, it } from "vitest";
import { matchSnippet } from "./match_snippet";

const line = (length: number) => Array.from({ length }, (_, index) => String.fromCharCode(97 + (index % 26))).join("");

describe("matchSnippet", () => {
  it("a short line shows whole", () => {
    const text = line(50);
    expect(matchSnippet({ text, start: 20, end: 25 })).toEqual({
      before: text.slice(0, 20),
      match: text.slice(20, 25),
      after: text.slice(25),
      cutStart: false,
      cutEnd: false,
    });
  });

  it.each([
    ["a match mid-line: a quarter of the room before", 1000, 500, 510, 27, 83, true, true],
    ["a match at the start: all the room after", 1000, 0, 10, 0, 110, false, true],
    ["a match near the end: the room goes to the side with text", 1000, 985, 995, 105, 5, true, false],
    ["a match wider than the snippet keeps no context", 1000, 100, 300, 0, 0, true, true],
    ["offsets past the line are limited to it", 200, 180, 999, 100, 0, true, false],
  ])("%s", (_, length, start, end, before, after, cutStart, cutEnd) => {
    const snippet = matchSnippet({ text: line(length), start, end });
    expect([snippet.before.length, snippet.after.length, snippet.cutStart, snippet.cutEnd]).toEqual([before, after, cutStart, cutEnd]);
  });

  it("a cut never splits a character above U+FFFF", () => {
    const pair = "\u{1F600}";
    // The front cut (28 units before the match) would fall between the halves of the pair at 470..471.
    const text = "x".repeat(470) + pair + "y".repeat(27) + "MATCH" + "z".repeat(600);
    const front = matchSnippet({ text, start: 499, end: 504 });
    expect(front.before).toBe("y".repeat(27));
    expect(front.cutStart).toBe(true);
    // The end cut would fall inside a pair after the match.
    const tail = "MATCH" + "z".repeat(114) + pair + "z".repeat(600);
    const back = matchSnippet({ text: tail, start: 0, end: 5 });
    expect(back.after).toBe("z".repeat(114));
  });

  it.each([
    ["a window inside a long line is cut from the window and marked cut at the front", 5000, 5500, 5510, 27, 83, true, true],
    ["a window at the line's start cuts like a whole line", 0, 0, 10, 0, 110, false, true],
  ])("%s", (_, textStart, start, end, before, after, cutStart, cutEnd) => {
    const window = line(1000);
    const snippet = matchSnippet({ text: window, start, end, textStart });
    expect(snippet.match).toBe(window.slice(start - textStart, end - textStart));
    expect([snippet.before.length, snippet.after.length, snippet.cutStart, snippet.cutEnd]).toEqual([before, after, cutStart, cutEnd]);
  });
});

describe("matchSnippet of an indented line", () => {
  it.each([
    ["spaces before the first character are left out", "        while (i < n) i++;", 19, 20, "while (i < ", "n"],
    ["tabs before the first character are left out", "\t\treturn total;", 9, 14, "return ", "total"],
    ["a match inside the indentation keeps the line from the match on", "    x = 1;", 2, 6, "", "  x "],
    ["a line without indentation shows whole", "let foo = 1;", 4, 7, "let ", "foo"],
  ])("%s", (_, text, start, end, before, match) => {
    const snippet = matchSnippet({ text, start, end });
    expect([snippet.before, snippet.match, snippet.cutStart]).toEqual([before, match, false]);
  });
});
