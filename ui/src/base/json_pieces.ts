// A value's JSON text written a bounded stretch at a time, for a value that may hold a text of
// megabytes (a conversation's message): serialising it whole, or handing it to the host as one
// string, holds the page's thread for hundreds of milliseconds. Each stretch is encoded into the
// bytes as it is written, and the page's thread is given back between stretches.
import { cutAt } from "./long_text";

/** Whether the value holds a text longer than `units` code units, at any depth. */
export function holdsLongText(value: unknown, units: number): boolean {
  if (typeof value === "string") return value.length > units;
  if (Array.isArray(value)) return value.some((item) => holdsLongText(item, units));
  if (value !== null && typeof value === "object") return Object.values(value).some((item) => holdsLongText(item, units));
  return false;
}

/** What JSON leaves out of an object and writes as null in an array. */
function unwritten(value: unknown): boolean {
  return value === undefined || typeof value === "function" || typeof value === "symbol";
}

/**
 * The value's JSON text in pieces, as `JSON.stringify` writes it whole: a text longer than
 * `units` is written in stretches of at most `units` code units, never cut inside a character,
 * and no other piece reads more than one short value.
 */
export function* jsonPieces(value: unknown, units: number): Generator<string> {
  if (typeof value === "string" && value.length > units) {
    yield '"';
    for (let start = 0; start < value.length; ) {
      const end = Math.max(start + 1, cutAt(value, Math.min(start + units, value.length)));
      yield JSON.stringify(value.slice(start, end)).slice(1, -1);
      start = end;
    }
    yield '"';
  } else if (Array.isArray(value)) {
    yield "[";
    for (let index = 0; index < value.length; index += 1) {
      if (index > 0) yield ",";
      yield* jsonPieces(unwritten(value[index]) ? null : value[index], units);
    }
    yield "]";
  } else if (value !== null && typeof value === "object" && !("toJSON" in value)) {
    yield "{";
    let first = true;
    for (const [key, item] of Object.entries(value)) {
      if (unwritten(item)) continue;
      yield `${first ? "" : ","}${JSON.stringify(key)}:`;
      first = false;
      yield* jsonPieces(item, units);
    }
    yield "}";
  } else {
    yield JSON.stringify(value) ?? "null";
  }
}

const nextTask = () => new Promise<void>((resume) => setTimeout(resume, 0));

/**
 * The value's JSON text as UTF-8 bytes, written and encoded `units` code units at a time with a
 * turn of the page between; only the last step, joining the stretches, reads all of it.
 */
export async function jsonBytes(value: unknown, units: number): Promise<Uint8Array<ArrayBuffer>> {
  const encoder = new TextEncoder();
  const parts: Uint8Array[] = [];
  let stretch: string[] = [];
  let size = 0;
  for (const piece of jsonPieces(value, units)) {
    stretch.push(piece);
    size += piece.length;
    if (size < units) continue;
    parts.push(encoder.encode(stretch.join("")));
    stretch = [];
    size = 0;
    await nextTask();
  }
  parts.push(encoder.encode(stretch.join("")));
  const bytes = new Uint8Array(parts.reduce((total, part) => total + part.length, 0));
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}
