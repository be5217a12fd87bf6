// The find bar's counter: every match of the query in the document, and the 1-based place of
// the one that is exactly the main selection (0 when the selection is no match).
import type { SearchQuery } from "@codemirror/search";
import type { EditorState } from "@codemirror/state";

export interface FindCount {
  index: number;
  total: number;
}

export function countMatches(state: EditorState, query: SearchQuery): FindCount {
  const { from, to } = state.selection.main;
  let total = 0;
  let index = 0;
  const cursor = query.getCursor(state) as Iterator<{ from: number; to: number }>;
  for (let step = cursor.next(); !step.done; step = cursor.next()) {
    total += 1;
    if (step.value.from === from && step.value.to === to) index = total;
  }
  return { index, total };
}

/** The first match starting at or after `from`, else the document's first match. */
export function firstMatchFrom(state: EditorState, query: SearchQuery, from: number): { from: number; to: number } | null {
  const after = (query.getCursor(state, from) as Iterator<{ from: number; to: number }>).next();
  if (!after.done) return after.value;
  const first = (query.getCursor(state) as Iterator<{ from: number; to: number }>).next();
  return first.done ? null : first.value;
}
