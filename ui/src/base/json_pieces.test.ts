import { describe, expect, it } from "vitest";
import { holdsLongText, jsonBytes, jsonPieces } from "./json_pieces";

const written = (value: unknown, units: number) => [...jsonPieces(value, units)];

describe("json pieces", () => {
  it.each([
    { name: "a short text", value: "olá \"mundo\"\n" },
    { name: "a long text with escapes", value: 'linha "um"\nlinha\\dois\ttab\u0001' },
    { name: "a long text with characters outside the basic plane", value: "ab😀cd😀😀e" },
    { name: "numbers, booleans and null", value: [1, 2.5, -0, true, false, null] },
    { name: "what JSON leaves out or writes as null", value: { a: undefined, b: () => 1, c: [undefined, () => 1], d: Number.NaN } },
    { name: "nested objects with long texts", value: { type: "message.text", text: "x".repeat(50), tool: { input: ["y".repeat(30), "z"] } } },
    { name: "a value with toJSON", value: { at: new Date(0) } },
    { name: "empty containers", value: { items: [], record: {} } },
  ])("writes $name as JSON.stringify does", ({ value }) => {
    expect(written(value, 4).join("")).toBe(JSON.stringify(value));
  });

  it("reads a long text a bounded stretch at a time and never cuts a character", () => {
    const text = `${"a".repeat(9)}😀${"b".repeat(10)}"\n`;
    const pieces = written(text, 10);
    expect(pieces.join("")).toBe(JSON.stringify(text));
    const stretches = pieces.slice(1, -1).map((piece) => JSON.parse(`"${piece}"`) as string);
    expect(stretches.every((stretch) => stretch.length <= 10)).toBe(true);
    expect(stretches.every((stretch) => !/^[\udc00-\udfff]|[\ud800-\udbff]$/.test(stretch))).toBe(true);
  });

  it.each([
    { name: "a short text", value: { text: "abc" }, holds: false },
    { name: "a text of the bound", value: { text: "abcd" }, holds: false },
    { name: "a longer text at the top", value: "abcde", holds: true },
    { name: "a longer text deep in arrays and objects", value: { items: [{ input: { lines: ["abcde"] } }] }, holds: true },
    { name: "no text", value: [1, null, { a: true }], holds: false },
  ])("holds a long text: $name", ({ value, holds }) => {
    expect(holdsLongText(value, 4)).toBe(holds);
  });

  it("makes JSON bytes that read back as the value", async () => {
    const value = { conversationId: "c1", items: [{ type: "message.text", text: `início ${"texto 😀\n".repeat(2000)} fim` }], gap: true };
    expect(JSON.parse(new TextDecoder().decode(await jsonBytes(value, 1000)))).toEqual(value);
  });
});
