// One open file: its header (path, read-only note, find and save buttons), the save error, the
// outside-change banner, and the code editor. Loaded with the editor on first use.
import { lazy, Suspense, useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { Button } from "../base/dialogs/Button";
import { useFocusRequest } from "../base/focus_requests";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { FindBar } from "./FindBar";
import type { CodeEditorHandle } from "./CodeEditor";
import { clearReveal, tabKey, type RevealRequest } from "./editor_tabs";
import type { FileBuffer } from "./useFileBuffer";
import { useFileBuffer } from "./useFileBuffer";
import { displayName } from "./path_rules";
import { COMPOSING, dropHeldKeys, takeHeldKeys } from "./held_keys";

const CodeEditor = lazy(() => import("./CodeEditor"));

export interface FileViewProps {
  path: string;
  identity: string;
}

export default function FileView({ path, identity }: FileViewProps) {
  const buffer = useFileBuffer(path, identity);
  const editor = useRef<CodeEditorHandle>(null);
  const failure = useRef<HTMLParagraphElement>(null);
  const [findHost, setFindHost] = useState<HTMLElement | null>(null);
  const [findVersion, setFindVersion] = useState(0);
  const [editorReady, setEditorReady] = useState(false);
  const reveal = useUiState((state) => state.editor.reveal) as RevealRequest | null;
  const name = displayName(path);
  const content = buffer.content;
  const bindEditor = useCallback((handle: CodeEditorHandle | null) => {
    editor.current = handle;
    setEditorReady(handle !== null);
  }, []);
  const onFindUpdate = useCallback(() => setFindVersion((version) => version + 1), []);
  const loaded = content !== null && buffer.doc !== null && buffer.readError === null;
  const active = useUiState((state) => state.editor.active === tabKey({ kind: "file", path }));
  const failed = buffer.readError !== null;
  // The editor takes the keyboard with what was typed while it loaded; a file that could not be
  // opened takes it on its error, and the typed text, with nowhere to go, is dropped.
  useFocusRequest("editor", active && (failed || (loaded && editorReady)), () => {
    if (failed) {
      dropHeldKeys(path);
      failure.current?.focus();
      return true;
    }
    const held = takeHeldKeys(path);
    if (held === COMPOSING) return false;
    if (held) editor.current?.typeHeld(held.text, held.caret);
    return editor.current?.focus() ?? false;
  });
  // Text typed for this file before the keyboard went elsewhere lands once the editor is here.
  useEffect(() => {
    if (!loaded || !editorReady) return;
    const held = takeHeldKeys(path);
    if (held && held !== COMPOSING) editor.current?.typeHeld(held.text, held.caret);
  }, [loaded, editorReady, path]);

  useEffect(() => {
    if (!reveal || reveal.path !== path) return;
    if (buffer.readError !== null) {
      clearReveal(reveal.nonce);
      return;
    }
    if (!loaded || !editorReady) return;
    editor.current?.reveal(reveal);
    clearReveal(reveal.nonce);
  }, [reveal, path, loaded, editorReady, buffer.readError]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const ctrl = event.ctrlKey || event.metaKey;
    if (!ctrl || event.altKey || event.shiftKey || event.nativeEvent.isComposing || event.key.toLowerCase() !== "f") return;
    if ((event.target as Element).closest(".cm-find-host")) return;
    event.preventDefault();
    editor.current?.openFind();
  };

  return (
    <div className="file-view" data-path={path} onKeyDown={onKeyDown}>
      <FileHeader path={path} buffer={buffer} canFind={loaded && editorReady} onFind={() => editor.current?.openFind()} />
      {buffer.saveError !== null && (
        <p className="file-save-error text-12 text-danger-fg" role="alert">
          {translate("editor.saveError", { message: buffer.saveError })}
        </p>
      )}
      {buffer.external && <ExternalChangeBanner buffer={buffer} />}
      <div className="file-body" data-readonly={content?.readonly ? "true" : "false"}>
        {buffer.readError !== null ? (
          <p ref={failure} className="panel-empty text-danger-fg" role="alert" tabIndex={-1}>
            {translate("editor.error", { message: buffer.readError })}
          </p>
        ) : !loaded ? (
          <p className="panel-empty text-3" role="status">
            {translate("editor.loading", { path })}
          </p>
        ) : (
          <Suspense fallback={null}>
            <CodeEditor
              ref={bindEditor}
              name={name}
              doc={buffer.doc!}
              readOnly={content!.readonly}
              label={translate("editor.content", { name })}
              onChange={buffer.edit}
              onSave={buffer.save}
              onFindHost={setFindHost}
              onFindUpdate={onFindUpdate}
            />
          </Suspense>
        )}
      </div>
      {findHost && editor.current?.view() && createPortal(<FindBar view={editor.current.view()!} version={findVersion} />, findHost)}
    </div>
  );
}

function FileHeader({ path, buffer, canFind, onFind }: { path: string; buffer: FileBuffer; canFind: boolean; onFind: () => void }) {
  const content = buffer.content;
  const readonly = content?.readonly ?? false;
  const saveReason = readonly
    ? translate("editor.save.reason.readonly")
    : !buffer.dirty
      ? translate("editor.save.reason.clean")
      : null;
  return (
    <header className="file-header border-subtle">
      <span className="file-header-path font-mono text-12 text-2" title={path}>
        <bdi>{path}</bdi>
      </span>
      {readonly && (
        <span className="file-header-readonly text-12 text-warning-fg">
          {translate("editor.readonly", {
            reason: translate(content!.encoding === "binary" ? "editor.readonly.binary" : "editor.readonly.permission"),
          })}
        </span>
      )}
      <span className="file-header-spacer" />
      <Button variant="ghost" className="file-header-button" disabled={!canFind} onClick={onFind} title={translate("find.open")} aria-label={translate("find.open")}>
        <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
          <circle cx="6" cy="6" r="4" fill="none" stroke="currentColor" strokeWidth="1.3" />
          <path d="M9 9l3.5 3.5" stroke="currentColor" strokeWidth="1.3" />
        </svg>
      </Button>
      <Button variant="secondary" className="file-header-button" reason={buffer.saving ? null : saveReason} disabled={buffer.saving} onClick={buffer.save}>
        {translate("editor.save")}
      </Button>
    </header>
  );
}

function ExternalChangeBanner({ buffer }: { buffer: FileBuffer }) {
  const external = buffer.external!;
  const text = external.removed
    ? translate("editor.external.removed")
    : buffer.dirty
      ? translate("editor.external.changedDirty")
      : translate("editor.external.changed");
  return (
    <div className="external-change callout callout-warning" role="alert" data-testid="external-change" data-dirty={buffer.dirty ? "true" : "false"}>
      <span className="external-change-text text-12.5">{text}</span>
      <span className="external-change-actions">
        <Button variant="secondary" onClick={buffer.reload}>
          {translate("editor.external.reload")}
        </Button>
        {buffer.dirty && (
          <Button variant="ghost" onClick={buffer.keepMine}>
            {translate("editor.external.keep")}
          </Button>
        )}
      </span>
    </div>
  );
}
