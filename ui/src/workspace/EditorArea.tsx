// The "Código" mode: the tab strip over the open tabs' views. Every view stays mounted while its
// tab is open (hidden when not active), under its identity, so unsaved text survives switching
// tabs and renames. The file views and the editor load on first use; while the active file's
// editor is asked to take the keyboard and cannot yet, an unseen field holds the keys for it.
import { lazy, Suspense, type ComponentType } from "react";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { activateTab, closeTab, editorState, tabKey, viewIdentity, type DiffTab, type EditorState, type EditorTab } from "./editor_tabs";
import { FileIcon } from "./FileIcon";
import { KeyHolder } from "./KeyHolder";
import { displayName } from "./path_rules";
import { confirmDiscard } from "./unsaved_prompt";
import { useTabGitStates } from "./useTabGitStates";

const FileView = lazy(() => import("./FileView"));

/** The git views fill diff tabs with their diff view. */
let diffView: ComponentType<{ tab: DiffTab }> | null = null;
export function provideDiffView(view: ComponentType<{ tab: DiffTab }>): void {
  diffView = view;
}

export function tabLabel(tab: EditorTab): string {
  const name = displayName(tab.path);
  if (tab.kind === "file") return translate("editor.tab.label", { name });
  if (tab.mode === "commit") return translate("editor.tab.commitDiffLabel", { name, hash: (tab.hash ?? "").slice(0, 7) });
  return translate("editor.tab.diffLabel", { name });
}

/** Closes the tab; a file with unsaved changes is closed only when the user discards them. */
export async function closeTabAsking(key: string): Promise<void> {
  const tab = editorState().tabs.find((open) => tabKey(open) === key);
  if (tab?.kind === "file" && editorState().dirty.has(tab.path)) {
    if (!(await confirmDiscard("closeTab", [tab.path]))) return;
  }
  closeTab(key);
}

export function EditorArea() {
  const editor = useUiState((state) => state.editor) as unknown as EditorState;
  const gitStates = useTabGitStates();
  const keysAsked = useUiState((state) => state.ui.focusRequest?.area === "editor");
  const shownTab = editor.tabs.find((tab) => tabKey(tab) === editor.active);
  const activeFile = shownTab?.kind === "file" ? shownTab.path : null;
  if (editor.tabs.length === 0) {
    return <p className="panel-empty text-3 editor-empty">{translate("editor.empty")}</p>;
  }
  return (
    <div className="editor-area">
      <div className="editor-tabs" role="tablist" aria-label={translate("editor.tabs")}>
        {editor.tabs.map((tab) => {
          const key = tabKey(tab);
          const name = displayName(tab.path);
          const dirty = tab.kind === "file" && editor.dirty.has(tab.path);
          const active = key === editor.active;
          return (
            <div key={key} className="editor-tab" data-tab-id={key} data-dirty={dirty ? "true" : undefined} data-git-state={gitStates(tab.path)} data-active={active || undefined}>
              <button type="button" role="tab" aria-selected={active} className="editor-tab-button text-12.5" title={tab.path} onClick={() => activateTab(key)}>
                <FileIcon name={name} />
                <span className="editor-tab-label">{tabLabel(tab)}</span>
                {dirty && (
                  <span className="editor-tab-dirty" aria-label={translate("editor.tab.modified")} role="img">
                    ●
                  </span>
                )}
              </button>
              <button
                type="button"
                className="editor-tab-close"
                aria-label={translate("editor.tab.close", { name })}
                title={translate("editor.tab.close", { name })}
                onClick={() => void closeTabAsking(key)}
              >
                ×
              </button>
            </div>
          );
        })}
      </div>
      <div className="editor-views">
        {keysAsked && activeFile && <KeyHolder path={activeFile} />}
        {editor.tabs.map((tab) => {
          const key = tabKey(tab);
          const identity = viewIdentity(editor, key);
          const DiffView = diffView;
          return (
            <div key={identity} className="editor-view" role="tabpanel" hidden={key !== editor.active}>
              {tab.kind === "file" ? (
                <Suspense fallback={null}>
                  <FileView path={tab.path} identity={identity} />
                </Suspense>
              ) : (
                DiffView && <DiffView tab={tab} />
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}
