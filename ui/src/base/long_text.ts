// Text too long to lay out at once (a log line or a message of megabytes): its start, cut where a
// character ends, and its pieces, each small enough to lay out alone, for a viewer that lays out
// only the pieces in view. Both look at the text where they cut it, never at the whole of it.

/** Whether the code unit at `index` is the second half of a character outside the basic plane. */
function lowSurrogateAt(text: string, index: number): boolean {
  const code = text.charCodeAt(index);
  return code >= 0xdc00 && code <= 0xdfff;
}

/** Where a cut near `index` falls: moved back so that it does not split a character in two. */
export function cutAt(text: string, index: number): number {
  return index > 0 && index < text.length && lowSurrogateAt(text, index) ? index - 1 : index;
}

/** The text's first `units` code units or fewer, never ending in half a character; the text when shorter. */
export function textHead(text: string, units: number): string {
  return text.length <= units ? text : text.slice(0, cutAt(text, units));
}

/**
 * Where each piece of the text starts, pieces being at most `size` code units: a piece ends after
 * the last line break of its stretch when that break falls in the stretch's second half (a line
 * then starts a piece, as it would start a line), else at the stretch's end.
 */
export function pieceStarts(text: string, size: number): number[] {
  const starts: number[] = [];
  let start = 0;
  do {
    starts.push(start);
    let end = start + size;
    if (end < text.length) {
      const half = start + Math.ceil(size / 2);
      // Looked for in the stretch's second half only: a text without breaks is read once.
      const lineEnd = text.slice(half, end).lastIndexOf("\n");
      end = lineEnd >= 0 ? half + lineEnd + 1 : Math.max(start + 1, cutAt(text, end));
    }
    start = end;
  } while (start < text.length);
  return starts;
}
