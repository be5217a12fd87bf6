// Cutting a matched line to a snippet around its match: about a quarter of the spare room
// before the match and the rest after it, the room going to the side that has text when the
// match sits near a line end. A whole line is shown from its first non-blank character. Lengths in
// UTF-16 code units; a cut never splits a surrogate pair.

export const SNIPPET_WIDTH = 120;
const LEAD_SHARE = 0.25;

export interface SnippetMatch {
  start: number;
  end: number;
  text: string;
  /** Where `text` starts in the line, when only a window of a long line was sent. */
  textStart?: number;
}

export interface Snippet {
  before: string;
  match: string;
  after: string;
  cutStart: boolean;
  cutEnd: boolean;
}

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;

/** The snippet of a line (`text`) around the match from `start` to `end`. */
export function cutSnippet(text: string, start: number, end: number, width = SNIPPET_WIDTH): Snippet {
  const length = text.length;
  const r = Math.min(Math.max(start, 0), length);
  const s = Math.min(Math.max(end, r), length);
  let beforeContext: number;
  let afterContext: number;
  if (length <= width) {
    beforeContext = r;
    afterContext = length - s;
  } else {
    const room = Math.max(0, width - (s - r));
    const after = length - s;
    beforeContext = Math.min(r, Math.max(Math.floor(room * LEAD_SHARE), room - after));
    afterContext = Math.min(after, room - beforeContext);
  }
  let h = r - beforeContext;
  if (h > 0 && h < length && isHighSurrogate(text.charCodeAt(h - 1))) h += 1;
  let m = s + afterContext;
  if (m > 0 && m < length && isHighSurrogate(text.charCodeAt(m - 1))) m -= 1;
  h = Math.min(h, r);
  m = Math.max(m, s);
  return { before: text.slice(h, r), match: text.slice(r, s), after: text.slice(s, m), cutStart: h > 0, cutEnd: m < length };
}

/**
 * The snippet of a search match. A match of a long line may carry only a window of the line
 * (`textStart` tells where it starts; `start` and `end` stay offsets in the whole line): the
 * snippet is cut from that window and counts as cut at the front when the window is.
 */
export function matchSnippet(match: SnippetMatch, width = SNIPPET_WIDTH): Snippet {
  const offset = match.textStart ?? 0;
  const indent = offset > 0 ? 0 : indentation(match.text, match.start);
  const snippet = cutSnippet(match.text.slice(indent), match.start - offset - indent, match.end - offset - indent, width);
  return offset > 0 ? { ...snippet, cutStart: true } : snippet;
}

/**
 * How many blanks open the line before its first other character, never past the match: a line
 * is shown from its first non-blank character so that its indentation does not push the match
 * out of a narrow view.
 */
function indentation(text: string, start: number): number {
  const blanks = /^[ \t]*/.exec(text)![0].length;
  return Math.max(0, Math.min(blanks, start));
}
