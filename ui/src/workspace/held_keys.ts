// Keys typed for a file's editor before the editor can take them: a command that opens a file
// hands it the keyboard at once, but the file view, its text and the editor arrive a moment
// later (the first time, their modules load first). Meanwhile an unseen field holds what is typed
// (accents and other composed characters included), and the editor takes it, in order, at its
// cursor when it is ready.

/** What was typed: the text and where the caret stood in it. */
export interface HeldKeys {
  text: string;
  caret: number;
}

/** Answered while a composition (an accent, an input method) is still under way in the field. */
export const COMPOSING = "composing";

interface Holder {
  path: string;
  field: HTMLTextAreaElement;
  composing: boolean;
}

let holder: Holder | null = null;
/** Text held for a file whose view was not ready when the keyboard went elsewhere. */
const leftovers = new Map<string, HeldKeys>();

function contentOf(field: HTMLTextAreaElement): HeldKeys | null {
  if (field.value === "") return null;
  return { text: field.value, caret: field.selectionEnd ?? field.value.length };
}

/** The field that holds the keys for `path` while it is shown; answers its release. */
export function holdKeysFor(path: string, field: HTMLTextAreaElement): { composing: (on: boolean) => void; release: () => void } {
  const own: Holder = { path, field, composing: false };
  holder = own;
  return {
    composing: (on) => {
      own.composing = on;
    },
    release: () => {
      if (holder === own) holder = null;
      const held = contentOf(field);
      field.value = "";
      if (held) leftovers.set(path, joinHeld(leftovers.get(path) ?? null, held));
    },
  };
}

function joinHeld(first: HeldKeys | null, next: HeldKeys): HeldKeys {
  return first ? { text: first.text + next.text, caret: first.text.length + next.caret } : next;
}

/**
 * Takes what was typed for `path`: the text left from an earlier hand-over, then the field's
 * text, emptied. `COMPOSING` while the field is composing a character (nothing is taken then);
 * null when nothing was typed.
 */
export function takeHeldKeys(path: string): HeldKeys | null | typeof COMPOSING {
  const live = holder !== null && holder.path === path ? holder : null;
  if (live?.composing) return COMPOSING;
  const left = leftovers.get(path) ?? null;
  leftovers.delete(path);
  const typed = live ? contentOf(live.field) : null;
  if (live) live.field.value = "";
  return typed ? joinHeld(left, typed) : left;
}

/** Forgets what was held for `path` (its file could not be opened). */
export function dropHeldKeys(path: string): void {
  leftovers.delete(path);
  if (holder?.path === path) holder.field.value = "";
}
