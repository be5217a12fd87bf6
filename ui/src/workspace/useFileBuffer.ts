// The buffer of one open file: the content last read or saved, the editor's document, and the
// file's outside changes. The document is kept as the editor's own text (never joined into one
// string on a keystroke) outside the view's state, so a keystroke redraws nothing unless the
// dirty mark flips; dirty compares it with the document of the last read or save, which skips
// the chunks both share. A read that started before or during a save is dropped, so a
// save is never overwritten by an older read, and the echo of this window's own save is not
// taken for an outside change.
import { Text } from "@codemirror/state";
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, invokeCommand, listenOwnWindow, subscribeUntilTeardown } from "../base/adapter";
import { setDirty } from "./editor_tabs";
import type { ExternalChange, FileContent } from "./file_content";

export interface FileBuffer {
  content: FileContent | null;
  /** The document the editor shows from outside: the one read (a reload replaces it). */
  doc: Text | null;
  /** The document as edited now. */
  currentDoc(): Text | null;
  readError: string | null;
  saveError: string | null;
  saving: boolean;
  external: ExternalChange | null;
  dirty: boolean;
  edit(doc: Text): void;
  save(): void;
  reload(): void;
  keepMine(): void;
}

interface BufferState {
  content: FileContent | null;
  /** The document of the content, to compare the edited one with. */
  base: Text | null;
  /** The document last given to the editor from outside. */
  doc: Text | null;
  dirty: boolean;
  readError: string | null;
  saveError: string | null;
  saving: boolean;
  external: ExternalChange | null;
}

const EMPTY: BufferState = {
  content: null,
  base: null,
  doc: null,
  dirty: false,
  readError: null,
  saveError: null,
  saving: false,
  external: null,
};

export function docOf(text: string): Text {
  return Text.of(text.split(/\r\n|\r|\n/));
}

/** Whether a content's text holds CRs, found once per content: a keystroke never scans the text. */
const withCR = new WeakMap<FileContent, boolean>();
function holdsCR(content: FileContent): boolean {
  let found = withCR.get(content);
  if (found === undefined) {
    found = content.text.includes("\r");
    withCR.set(content, found);
  }
  return found;
}

/**
 * Whether the edited document differs from the content's text. Unedited, it is the content's
 * own text; a text that keeps CRs differs once edited (the editor writes every break as LF).
 */
export function isDirty(content: FileContent | null, base: Text | null, doc: Text | null, edited: boolean): boolean {
  if (!content || !base || !doc || !edited) return false;
  if (holdsCR(content)) return true;
  return !doc.eq(base);
}

interface FsChanged {
  path?: unknown;
  mtime?: unknown;
}

export function useFileBuffer(path: string, identity: string): FileBuffer {
  const [state, setState] = useState<BufferState>(EMPTY);
  const current = useRef(state);
  current.current = state;
  const counters = useRef({ reads: 0, writes: 0, saveRunning: false, identity });
  const pathRef = useRef(path);
  pathRef.current = path;
  const heldEvents = useRef<ExternalChange[]>([]);
  // The edited document and whether it changed since the last read or save.
  const edits = useRef<{ doc: Text | null; edited: boolean }>({ doc: null, edited: false });

  const read = useCallback(() => {
    const c = counters.current;
    const number = ++c.reads;
    const writes = c.writes;
    const savingAtStart = c.saveRunning;
    const target = pathRef.current;
    const wanted = () => c.reads === number && c.writes === writes && !savingAtStart && c.identity === identity;
    invokeCommand<FileContent | null>("file_read", { path: target }).then(
      (content) => {
        if (!wanted()) return;
        if (!content) {
          setState((previous) => ({ ...previous, readError: target }));
          return;
        }
        const doc = docOf(content.text);
        edits.current = { doc, edited: false };
        current.current = { ...current.current, content, base: doc, doc, dirty: false };
        setState((previous) => ({ ...previous, content, base: doc, doc, dirty: false, readError: null, external: null }));
      },
      (error) => {
        if (wanted()) setState((previous) => ({ ...previous, readError: errorText(error) }));
      },
    );
  }, [identity]);

  // A new identity starts over with a fresh read.
  useEffect(() => {
    counters.current = { reads: 0, writes: 0, saveRunning: false, identity };
    heldEvents.current = [];
    edits.current = { doc: null, edited: false };
    setState(EMPTY);
    read();
    return () => {
      counters.current.identity = "";
    };
  }, [identity, read]);

  // Outside changes of the file; a new path (after a rename) watches again without reading.
  useEffect(() => {
    setState((previous) => (previous.external ? { ...previous, external: null } : previous));
    invokeCommand("file_watch", { path }).catch(() => undefined);
    const stop = subscribeUntilTeardown(() =>
      listenOwnWindow<FsChanged>("fs://changed", (payload) => {
        if (payload?.path !== path) return;
        const mtime = typeof payload.mtime === "number" ? payload.mtime : null;
        const change = { removed: mtime === null, mtime };
        if (counters.current.saveRunning) {
          heldEvents.current.push(change);
          return;
        }
        noteChange(change);
      }),
    );
    return () => {
      stop();
      invokeCommand("file_unwatch", { path }).catch(() => undefined);
    };
  }, [path]);

  const noteChange = (change: ExternalChange) => {
    const content = current.current.content;
    if (change.mtime !== null && content && change.mtime === content.mtime) return;
    setState((previous) => ({ ...previous, external: change }));
  };

  const dirty = state.dirty;
  useEffect(() => {
    setDirty(path, dirty);
  }, [path, dirty]);

  const edit = useCallback((doc: Text) => {
    const { content, base } = current.current;
    if (!content || content.readonly || edits.current.doc === doc) return;
    edits.current = { doc, edited: true };
    const nowDirty = isDirty(content, base, doc, true);
    if (nowDirty !== current.current.dirty) {
      current.current = { ...current.current, dirty: nowDirty };
      setState((previous) => ({ ...previous, dirty: nowDirty }));
    }
  }, []);

  const save = useCallback(() => {
    const { content, base } = current.current;
    const { doc, edited } = edits.current;
    if (!content || !doc || content.readonly || !isDirty(content, base, doc, edited)) return;
    const c = counters.current;
    const text = doc.toString();
    c.writes += 1;
    c.saveRunning = true;
    setState((previous) => ({ ...previous, saving: true, saveError: null }));
    const options = { encoding: content.encoding, eol: content.eol, finalNewline: content.finalNewline };
    const finish = () => {
      if (counters.current !== c) return;
      c.writes += 1;
      c.saveRunning = false;
      setState((previous) => ({ ...previous, saving: false }));
      const held = heldEvents.current.splice(0);
      for (const change of held) noteChange(change);
    };
    invokeCommand<unknown>("file_write", { path: pathRef.current, text, options }).then(
      (mtime) => {
        if (counters.current !== c) return;
        const saved: FileContent = { ...content, text, mtime: typeof mtime === "number" ? mtime : content.mtime };
        const edited = edits.current.doc !== doc;
        edits.current = { ...edits.current, edited };
        const nowDirty = isDirty(saved, doc, edits.current.doc, edited);
        current.current = { ...current.current, content: saved, base: doc, dirty: nowDirty };
        setState((previous) => ({ ...previous, content: saved, base: doc, dirty: nowDirty, external: null }));
        finish();
      },
      (error) => {
        if (counters.current !== c) return;
        setState((previous) => ({ ...previous, saveError: errorText(error) }));
        finish();
      },
    );
  }, []);

  const keepMine = useCallback(() => setState((previous) => ({ ...previous, external: null })), []);

  const currentDoc = useCallback(() => edits.current.doc, []);

  return {
    content: state.content,
    doc: state.doc,
    currentDoc,
    readError: state.readError,
    saveError: state.saveError,
    saving: state.saving,
    external: state.external,
    dirty,
    edit,
    save,
    reload: read,
    keepMine,
  };
}
