// Where a reveal request lands in a document: the line clamped to the document, the start
// clamped to the line, the end between the start and the line's end.

export interface RevealPlace {
  line: number;
  start: number;
  end: number;
}

export function clampRevealPlace(lineCount: number, lineLength: (line: number) => number, wanted: RevealPlace): RevealPlace {
  const line = Math.min(Math.max(1, Math.floor(wanted.line) || 1), Math.max(1, lineCount));
  const length = lineLength(line);
  const start = Math.min(Math.max(0, wanted.start), length);
  const end = Math.min(Math.max(start, wanted.end), length);
  return { line, start, end };
}
