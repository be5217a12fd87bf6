// The tree's rows, virtualised: only the rows in view (and a few around them) are in the page,
// so a tree of any size scrolls and expands at the cost of what shows. The rows follow one
// another in the page's flow below the room of the rows above them, and an entry row is one
// element: a scroll step lays out and paints the rows it brings in, with no layer of its own
// per row to place, paint and sort (as rows placed by `top` or a transform each are). The
// scroller is placed in a frame of its own rather than sized as a flex item: a box whose size
// its flex container decides is laid out again with it, so rows brought in by a scroll step
// would lay out the workbench around the tree; a positioned, fully contained scroller is laid
// out alone.
import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useCallback, useEffect, useImperativeHandle, useLayoutEffect, useMemo, useRef, type KeyboardEvent, type MouseEvent, type Ref } from "react";
import { translate } from "../base/translate";
import { FileIcon } from "./FileIcon";
import { NameField, type NameFieldProps } from "./NameField";
import type { TreeRow, TreeRows } from "./tree_model";
import type { TreeNode } from "./tree_node";

export const ROW_HEIGHT = 22;
const estimateRow = () => ROW_HEIGHT;

export interface FileTreeHandle {
  /** Scrolls the row into view, then gives it the focus. */
  focusRow(path: string): void;
}

export interface FileTreeProps {
  rows: TreeRows;
  selected: string | null;
  fieldProps: (row: Extract<TreeRow, { type: "field" }>) => Omit<NameFieldProps, "depth">;
  onRowClick: (node: TreeNode) => void;
  onRowMenu: (node: TreeNode, x: number, y: number) => void;
  onRowFocus: (path: string) => void;
  onEmptyClick: () => void;
  onKeyDown: (event: KeyboardEvent<HTMLDivElement>) => void;
  ref?: Ref<FileTreeHandle>;
}

export function FileTree({ rows, selected, fieldProps, onRowClick, onRowMenu, onRowFocus, onEmptyClick, onKeyDown, ref }: FileTreeProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const pendingFocus = useRef<string | null>(null);
  // Stable functions: the virtualiser recomputes every row's place whenever they change.
  const getItemKey = useCallback((index: number) => rows.key(index), [rows]);
  const getScrollElement = useCallback(() => scroller.current, []);
  // The rows get handlers that never change, so a row whose own props stay the same is not
  // rendered again when the view scrolls or the tab above re-renders.
  const latest = useRef({ onRowClick, onRowMenu, onRowFocus });
  useLayoutEffect(() => {
    latest.current = { onRowClick, onRowMenu, onRowFocus };
  });
  const actions = useMemo<RowActions>(
    () => ({
      click: (node) => latest.current.onRowClick(node),
      menu: (node, x, y) => latest.current.onRowMenu(node, x, y),
      focus: (path) => latest.current.onRowFocus(path),
    }),
    [],
  );
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement,
    estimateSize: estimateRow,
    getItemKey,
    overscan: 12,
  });
  const items = virtualizer.getVirtualItems();

  const tryFocus = () => {
    const path = pendingFocus.current;
    if (path === null) return;
    const button = Array.from(scroller.current?.querySelectorAll<HTMLElement>("button[data-path]") ?? []).find(
      (element) => element.dataset.path === path,
    );
    if (!button) return;
    pendingFocus.current = null;
    button.focus({ preventScroll: true });
  };

  useImperativeHandle(ref, () => ({
    focusRow(path) {
      const index = rows.indexOfEntry(path);
      if (index < 0) return;
      pendingFocus.current = path;
      virtualizer.scrollToIndex(index, { align: "auto" });
      requestAnimationFrame(tryFocus);
    },
  }));
  useEffect(tryFocus);

  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    if (!(event.target as Element).closest("button, input, [data-inline-name]")) onEmptyClick();
  };

  return (
    <div className="tree-frame">
      <div ref={scroller} className="tree-scroller" role="tree" aria-label={translate("files.tree")} onClick={onClick} onKeyDown={onKeyDown}>
        <div className="tree-sizer" style={{ height: virtualizer.getTotalSize(), paddingTop: items[0]?.start ?? 0 }}>
          {items.map((item) => {
            const row = rows.at(item.index);
            if (row.type === "entry") {
              return (
                <TreeEntryRow
                  key={item.key}
                  node={row.node}
                  depth={row.depth}
                  open={row.open}
                  selected={row.node.path === selected}
                  actions={actions}
                />
              );
            }
            return (
              <div
                key={item.key}
                style={{ minHeight: ROW_HEIGHT }}
                data-index={item.index}
                ref={row.type === "field" ? virtualizer.measureElement : undefined}
              >
                {row.type === "field" && <NameField depth={row.depth} {...fieldProps(row)} />}
                {row.type === "status" && (
                  <p
                    className={`tree-status text-12 ${row.listing.status === "error" ? "text-danger-fg" : "text-3"}`}
                    style={{ paddingLeft: row.depth * 12 + 4 }}
                    role={row.listing.status === "error" ? "alert" : "status"}
                  >
                    {row.listing.status === "error"
                      ? translate("files.dir.error", { message: row.listing.message ?? "" })
                      : translate("files.dir.loading")}
                  </p>
                )}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}

interface RowActions {
  click: (node: TreeNode) => void;
  menu: (node: TreeNode, x: number, y: number) => void;
  focus: (path: string) => void;
}

interface TreeEntryRowProps {
  node: TreeNode;
  depth: number;
  open: boolean;
  selected: boolean;
  actions: RowActions;
}

const TreeEntryRow = memo(function TreeEntryRow({ node, depth, open, selected, actions }: TreeEntryRowProps) {
  const folder = node.kind === "dir";
  const indent = depth * 12 + 4;
  return (
    <button
      type="button"
      role="treeitem"
      aria-selected={selected}
      aria-expanded={folder ? open : undefined}
      aria-level={depth + 1}
      className={`tree-row-button text-12.5${node.ignored ? " tree-row-ignored" : ""}`}
      style={{ paddingLeft: indent }}
      data-path={node.path}
      title={node.path}
      onClick={() => actions.click(node)}
      onFocus={() => actions.focus(node.path)}
      onContextMenu={(event) => {
        event.preventDefault();
        actions.menu(node, event.clientX, event.clientY);
      }}
      onKeyDown={(event) => {
        if (event.key === "ContextMenu" || (event.key === "F10" && event.shiftKey)) {
          event.preventDefault();
          event.stopPropagation();
          const box = event.currentTarget.getBoundingClientRect();
          actions.menu(node, box.left + indent, box.bottom);
        }
      }}
    >
      <FileIcon name={node.name} folder={folder} open={open} />
      <span className="tree-row-name">{node.name}</span>
    </button>
  );
});
