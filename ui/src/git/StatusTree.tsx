// The working-tree changes of the git tab: "Preparadas" and "Alterações", as a list or a tree.
// Rows are virtualised, so a status of thousands of files keeps only what shows in the page.
import { useVirtualizer } from "@tanstack/react-virtual";
import { useCallback, useMemo, useRef, type MouseEvent, type ReactNode } from "react";
import { plural, translate } from "../base/translate";
import { FileIcon } from "../workspace/FileIcon";
import type { GitStatus, WorkingMode } from "./git_types";
import {
  changeEntries,
  fileName,
  LETTERS,
  listRows,
  stagedEntries,
  treeRows,
  type StatusRow,
  type StatusRowEntry,
} from "./status_entries";
import { PathLabel } from "./PathLabel";

const ROW_HEIGHT = 24;
const MAX_LIST_HEIGHT = 360;

export interface StatusTreeProps {
  status: GitStatus;
  selected: { path: string; mode: WorkingMode } | null;
  busyReason: string | null;
  sections: { staged: boolean; changes: boolean };
  view: "list" | "tree";
  onToggleSection: (section: "staged" | "changes") => void;
  onToggleView: () => void;
  onSelect: (entry: StatusRowEntry) => void;
  onStage: (paths: string[]) => void;
  onUnstage: (paths: string[]) => void;
  onDiscard: (entry: StatusRowEntry) => void;
  onDiscardAll: () => void;
  onStageAll: () => void;
}

export function GitSection({
  title,
  expanded,
  onToggle,
  count,
  actions,
  children,
  testId,
}: {
  title: string;
  expanded: boolean;
  onToggle: () => void;
  count?: number;
  actions?: ReactNode;
  children?: ReactNode;
  testId?: string;
}) {
  return (
    <section className="git-section" data-testid={testId}>
      <div className="git-section-header">
        <button type="button" className="git-section-toggle text-11.5 font-semibold" aria-expanded={expanded} onClick={onToggle}>
          <span aria-hidden="true">{expanded ? "▾" : "▸"}</span> {title}
          {count !== undefined && (
            <span className="git-count" aria-label={plural("git.group.count", count)}>
              {count}
            </span>
          )}
        </button>
        {actions && <div className="git-section-actions">{actions}</div>}
      </div>
      {expanded && children}
    </section>
  );
}

function RowList({ rows, render }: { rows: StatusRow[]; render: (row: StatusRow) => ReactNode }) {
  const scroller = useRef<HTMLDivElement>(null);
  const getScrollElement = useCallback(() => scroller.current, []);
  const getItemKey = useCallback((index: number) => rows[index].key, [rows]);
  const virtualizer = useVirtualizer({ count: rows.length, getScrollElement, estimateSize: () => ROW_HEIGHT, getItemKey, overscan: 8 });
  return (
    <div ref={scroller} className="git-rows" style={{ height: Math.min(rows.length * ROW_HEIGHT, MAX_LIST_HEIGHT) }}>
      <div className="git-rows-sizer" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => (
          <div key={item.key} className="git-row-slot" style={{ transform: `translateY(${item.start}px)` }}>
            {render(rows[item.index])}
          </div>
        ))}
      </div>
    </div>
  );
}

export function StatusTree(props: StatusTreeProps) {
  const { status, selected, busyReason, sections, view } = props;
  const staged = useMemo(() => stagedEntries(status), [status]);
  const changes = useMemo(() => changeEntries(status), [status]);
  const stagedRows = useMemo(() => listRows(staged, "staged"), [staged]);
  const changeRows = useMemo(() => (view === "tree" ? treeRows(changes, "changes") : listRows(changes, "changes")), [changes, view]);
  const nothingToUndo = status.unstaged.length + status.untracked.length === 0;

  const renderRow = (row: StatusRow) => {
    if (row.type === "folder") {
      return (
        <div className="git-row git-folder-row text-2" style={{ paddingLeft: row.depth * 12 + 6 }}>
          <FileIcon name={row.name} folder />
          <span className="git-row-name">{row.name}</span>
        </div>
      );
    }
    const { entry } = row;
    const letter = LETTERS[entry.kind];
    const isSelected = selected?.path === entry.path && selected.mode === entry.mode;
    const staged = entry.mode === "staged";
    // The whole row opens the diff, its status letter and edges included; its own buttons do their own thing.
    const openFromRow = (event: MouseEvent) => {
      if (!(event.target as Element).closest("button")) props.onSelect(entry);
    };
    return (
      <div
        className="git-row"
        data-path={entry.path}
        data-mode={entry.mode}
        data-selected={isSelected || undefined}
        style={{ paddingLeft: view === "tree" && !staged ? row.depth * 12 : 0 }}
        onClick={openFromRow}
      >
        <button
          type="button"
          className="git-row-main"
          aria-label={entry.path}
          aria-current={isSelected || undefined}
          onClick={() => props.onSelect(entry)}
        >
          <FileIcon name={fileName(entry.path)} />
          <PathLabel path={entry.path} showFolder={view === "list" || staged} folderClassName="text-3 text-11.5" />
        </button>
        <span className="git-row-actions">
          <button type="button" className="git-icon-button" title={translate("git.row.diff")} aria-label={translate("git.row.diff")} onClick={() => props.onSelect(entry)}>
            ⇄
          </button>
          {!staged && (
            <button
              type="button"
              className="git-icon-button"
              aria-label={translate("git.row.discard", { path: entry.path })}
              title={busyReason ?? translate("git.row.discard", { path: entry.path })}
              aria-disabled={busyReason !== null || undefined}
              onClick={() => busyReason === null && props.onDiscard(entry)}
            >
              ↺
            </button>
          )}
          <button
            type="button"
            className="git-icon-button"
            aria-label={translate(staged ? "git.row.unstage" : "git.row.stage", { path: entry.path })}
            title={busyReason ?? translate(staged ? "git.row.unstage" : "git.row.stage", { path: entry.path })}
            aria-disabled={busyReason !== null || undefined}
            onClick={() => busyReason === null && (staged ? props.onUnstage([entry.path]) : props.onStage([entry.path]))}
          >
            {staged ? "−" : "+"}
          </button>
        </span>
        <span className={`git-letter git-tone-${letter.tone}`} title={translate(letter.title)}>
          {letter.letter}
        </span>
      </div>
    );
  };

  const headerButton = (label: string, reason: string | null, action: () => void, text: string) => (
    <button type="button" className="git-icon-button" aria-label={label} title={reason ?? label} aria-disabled={reason !== null || undefined} onClick={() => reason === null && action()}>
      {text}
    </button>
  );

  return (
    <div className="git-status-tree" data-testid="git-status-tree">
      {staged.length > 0 && (
        <GitSection
          title={translate("git.section.staged")}
          expanded={sections.staged}
          onToggle={() => props.onToggleSection("staged")}
          count={staged.length}
          testId="git-section-staged"
          actions={headerButton(translate("git.unstageAll"), busyReason, () => props.onUnstage(staged.map((entry) => entry.path)), "−")}
        >
          <RowList rows={stagedRows} render={renderRow} />
        </GitSection>
      )}
      <GitSection
        title={translate("git.section.changes")}
        expanded={sections.changes}
        onToggle={() => props.onToggleSection("changes")}
        count={changes.length}
        testId="git-section-changes"
        actions={
          <>
            {headerButton(translate(view === "list" ? "git.view.tree" : "git.view.list"), null, props.onToggleView, view === "list" ? "⊞" : "≡")}
            {headerButton(translate("git.discardAll"), busyReason ?? (nothingToUndo ? translate("git.nothingToUndo") : null), props.onDiscardAll, "↺")}
            {headerButton(translate("git.stageAll"), busyReason ?? (nothingToUndo ? translate("git.nothingToStage") : null), props.onStageAll, "+")}
          </>
        }
      >
        {changes.length === 0 && staged.length === 0 ? (
          <p className="git-empty text-3 text-12">{translate("git.clean")}</p>
        ) : (
          <RowList rows={changeRows} render={renderRow} />
        )}
      </GitSection>
    </div>
  );
}
