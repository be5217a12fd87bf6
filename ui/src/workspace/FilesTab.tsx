// The "Arquivos" tab: the project tree with its bulk buttons and item actions (new file or
// folder, rename, delete, copy path). Expansion and selection live in the store's `files` slice.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { copyText, errorText, invokeCommand } from "../base/adapter";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";
import { DeleteEntryDialog } from "./DeleteEntryDialog";
import { closeTabsUnder, dirtyCountUnder, openFile, renameTabs } from "./editor_tabs";
import { FileTree, type FileTreeHandle } from "./FileTree";
import { ItemMenu, type ItemAction } from "./ItemMenu";
import { isUnder, parentOf } from "./path_rules";
import {
  entriesOf,
  findNode,
  flattenRows,
  foldersAbove,
  prunedExpansion,
  TreeRows,
  type NameFieldTarget,
  type TreeRow,
} from "./tree_model";
import type { TreeNode } from "./tree_node";
import { useLazyListings } from "./useLazyListings";
import { useProjectTree } from "./useProjectTree";

interface MenuState {
  node: TreeNode;
  x: number;
  y: number;
}

const setFiles = (patch: Partial<{ expanded: Set<string>; selected: string | null }>) => uiStore.setSlice("files", patch);

function sameSet(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  if (a.size !== b.size) return false;
  for (const item of a) if (!b.has(item)) return false;
  return true;
}

export function FilesTab({ root }: { root: string }) {
  const tree = useProjectTree(root);
  const expanded = useUiState((state) => state.files.expanded);
  const selected = useUiState((state) => state.files.selected);
  const { merged, index, listings } = useLazyListings(root, tree.nodes, tree.generation, expanded);
  const [field, setField] = useState<NameFieldTarget | null>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [deleting, setDeleting] = useState<TreeNode | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const handle = useRef<FileTreeHandle>(null);
  const focused = useRef<string | null>(null);

  // Keep the expansion, the selection and the name field in step with the tree.
  useEffect(() => {
    if (!index) return;
    const kept = prunedExpansion(index, expanded, listings, tree.generation, isUnder);
    if (!sameSet(kept, expanded)) setFiles({ expanded: kept });
  }, [index, expanded, listings, tree.generation]);

  const paths = index?.paths;
  useEffect(() => {
    if (!paths) return;
    if (selected !== null && !paths.has(selected)) setFiles({ selected: null });
    if (field) {
      const anchor = field.mode === "rename" ? field.path : field.parent;
      if (anchor !== root && !paths.has(anchor)) setField(null);
    }
  }, [paths, selected, field, root]);

  const rows = useMemo(
    () => (merged ? flattenRows(merged, root, expanded, listings, field) : TreeRows.EMPTY),
    [merged, root, expanded, listings, field],
  );

  const fail = (error: unknown) => setActionError(translate("files.action.error", { message: errorText(error) }));

  const toggle = (path: string) => {
    const next = new Set(expanded);
    if (next.has(path)) next.delete(path);
    else next.add(path);
    setFiles({ expanded: next });
  };

  const onRowClick = (node: TreeNode) => {
    setFiles({ selected: node.path });
    if (node.kind === "dir") toggle(node.path);
    else openFile(node.path);
  };

  const collapseAll = () => {
    setFiles({ expanded: new Set() });
    const had = focused.current;
    if (had === null || !merged) return;
    const top = merged.find((node) => isUnder(had, node.path));
    if (top) requestAnimationFrame(() => handle.current?.focusRow(top.path));
  };

  const expandAll = () => {
    if (!index) return;
    const next = new Set(expanded);
    for (const folder of index.expandable) next.add(folder);
    setFiles({ expanded: next });
  };

  const startCreate = (kind: "file" | "dir") => {
    setActionError(null);
    if (!merged) return;
    const node = selected !== null ? findNode(merged, selected, isUnder) : null;
    const parent = node ? (node.kind === "dir" ? node.path : parentOf(node.path) || root) : root;
    const target = isUnder(parent, root) ? parent : root;
    const open = new Set(expanded);
    for (const folder of foldersAbove(merged, target, isUnder)) open.add(folder);
    if (target !== root) open.add(target);
    setFiles({ expanded: open });
    setField({ mode: "create", parent: target, kind });
  };

  const onAction = (action: ItemAction) => {
    const node = menu!.node;
    setMenu(null);
    if (action === "copyPath") {
      void copyText(node.path).then((ok) => {
        if (!ok) setActionError(translate("files.copyPath.error"));
      });
    } else if (action === "rename") {
      setField({ mode: "rename", path: node.path });
    } else {
      setDeleting(node);
    }
  };

  const confirmDelete = async () => {
    const node = deleting!;
    setDeleting(null);
    try {
      await invokeCommand("fs_delete", { root, path: node.path });
      closeTabsUnder(node.path);
      tree.reload();
    } catch (error) {
      fail(error);
    }
  };

  const fieldProps = (row: Extract<TreeRow, { type: "field" }>) => {
    const target = row.target;
    const parent = target.mode === "create" ? target.parent : parentOf(target.path) || root;
    const own = row.node?.name;
    const siblings = (entriesOf(merged ?? [], parent, root) ?? []).map((entry) => entry.name).filter((name) => name !== own);
    const close = () => setField(null);
    const submit = async (name: string): Promise<boolean> => {
      setActionError(null);
      try {
        if (target.mode === "create") {
          await invokeCommand(target.kind === "dir" ? "fs_create_dir" : "fs_create_file", { root, parent, name });
        } else {
          if (name === own) {
            close();
            return true;
          }
          const answered = await invokeCommand<string>("fs_rename", { root, path: target.path, newName: name });
          renameTabs(target.path, typeof answered === "string" ? answered : target.path);
        }
        close();
        tree.reload();
        return true;
      } catch (error) {
        fail(error);
        return false;
      }
    };
    return {
      initial: own ?? "",
      siblings,
      selectStem: row.node?.kind === "file",
      onSubmit: submit,
      onCancel: close,
    };
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const ctrl = event.ctrlKey || event.metaKey;
    if (ctrl && !event.shiftKey && !event.altKey && (event.key === "ArrowLeft" || event.key === "ArrowRight")) {
      event.preventDefault();
      if (event.key === "ArrowLeft") collapseAll();
      else expandAll();
    } else if (event.key === "Escape" && !menu && !field && !deleting) {
      if (selected !== null) {
        event.stopPropagation();
        setFiles({ selected: null });
      }
    }
  };

  const closeMenu = useCallback((giveFocusBack: boolean) => {
    setMenu((current) => {
      if (current && giveFocusBack) handle.current?.focusRow(current.node.path);
      return null;
    });
  }, []);

  return (
    <div className="files-tab" data-files-tab="">
      <div className="files-toolbar">
        <BulkButton action="new-file" label={translate("files.newFile")} onClick={() => startCreate("file")} />
        <BulkButton action="new-folder" label={translate("files.newFolder")} onClick={() => startCreate("dir")} />
        <BulkButton action="collapse-all" label={translate("files.collapseAll")} onClick={collapseAll} />
        <BulkButton action="expand-all" label={translate("files.expandAll")} onClick={expandAll} />
      </div>
      {actionError && (
        <p className="files-action-error text-12 text-danger-fg" role="alert">
          {actionError}
        </p>
      )}
      {tree.error !== null ? (
        <p className="panel-empty text-danger-fg" role="alert">
          {translate("files.error", { message: tree.error })}
        </p>
      ) : !merged ? (
        <p className="panel-empty text-3" role="status">
          {translate("files.loading")}
        </p>
      ) : (
        <>
          {merged.length === 0 && !(field?.mode === "create") && <p className="panel-empty text-3">{translate("files.empty")}</p>}
          <FileTree
            ref={handle}
            rows={rows}
            selected={selected}
            fieldProps={fieldProps}
            onRowClick={onRowClick}
            onRowMenu={(node, x, y) => {
              setActionError(null);
              setFiles({ selected: node.path });
              setMenu({ node, x, y });
            }}
            onRowFocus={(path) => (focused.current = path)}
            onEmptyClick={() => setFiles({ selected: null })}
            onKeyDown={onKeyDown}
          />
        </>
      )}
      {menu && <ItemMenu name={menu.node.name} x={menu.x} y={menu.y} onAction={onAction} onClose={closeMenu} />}
      {deleting && (
        <DeleteEntryDialog
          name={deleting.name}
          folder={deleting.kind === "dir"}
          dirtyCount={dirtyCountUnder(deleting.path)}
          onCancel={() => setDeleting(null)}
          onConfirm={() => void confirmDelete()}
        />
      )}
    </div>
  );
}

function BulkButton({ action, label, onClick }: { action: string; label: string; onClick: () => void }) {
  return (
    <button type="button" className="files-bulk-button text-12" data-action={action} title={label} aria-label={label} onClick={onClick}>
      {label}
    </button>
  );
}
