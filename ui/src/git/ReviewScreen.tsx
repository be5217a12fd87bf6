// The mode Revisar: the changes not saved yet and those the last build committed phase by phase,
// the diff of the chosen file, undoing one file, and saving the changes as a version.
import { useVirtualizer } from "@tanstack/react-virtual";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useHistory } from "../history";
import { setMode } from "../base/navigation";
import { uiStore, useUiState } from "../base/store";
import { plural, translate } from "../base/translate";
import { DiffView } from "./DiffView";
import { discardOne } from "./git_actions";
import type { FileDiff } from "./git_types";
import { GitDialog, type GitDialogRequest } from "./GitDialogs";
import { watchGitState } from "./git_watch";
import {
  diffStats,
  loadedCommitFiles,
  reviewGroups,
  reviewItemKey,
  useCommitFilesVersion,
  useRequestMissingFiles,
  type DiffStats,
  type ReviewGroup,
  type ReviewItem,
} from "./review_groups";
import { SaveVersionBox } from "./SaveVersionBox";
import { joinRoot } from "./git_selection";
import { PathLabel } from "./PathLabel";

const ROW_HEIGHT = 30;

type Row = { type: "group"; key: string; group: ReviewGroup } | { type: "item"; key: string; item: ReviewItem; group: ReviewGroup } | { type: "empty"; key: string; group: ReviewGroup };

const WORD: Record<string, string> = { novo: "novo", untracked: "novo", modificado: "editado", removido: "removido", renomeado: "renomeado" };
const TONE: Record<string, string> = { novo: "success", untracked: "success", removido: "danger", modificado: "warning", renomeado: "neutral" };

/** Hands the file to the chat composer as an attachment, in Conversar. */
function explainFile(path: string): void {
  uiStore.setSlice("ui", { chatAttachments: [path] });
  setMode("conversar");
}

function lastBuildStart(runs: unknown[] | undefined): number | null {
  let newest: number | null = null;
  for (const run of runs ?? []) {
    const started = (run as { startedAt?: unknown }).startedAt;
    if (typeof started === "number" && (newest === null || started > newest)) newest = started;
  }
  return newest === null ? null : newest * 1000;
}

function rowsOf(groups: ReviewGroup[]): Row[] {
  const rows: Row[] = [];
  for (const group of groups) {
    rows.push({ type: "group", key: `g:${group.id}`, group });
    if (group.items.length === 0) rows.push({ type: "empty", key: `e:${group.id}`, group });
    for (const item of group.items) rows.push({ type: "item", key: `${group.id}:${reviewItemKey(item)}`, item, group });
  }
  return rows;
}

function ReviewList({ rows, selected, stats, onSelect }: { rows: Row[]; selected: string | null; stats: Map<string, DiffStats | null>; onSelect: (key: string) => void }) {
  const scroller = useRef<HTMLDivElement>(null);
  const getScrollElement = useCallback(() => scroller.current, []);
  const getItemKey = useCallback((index: number) => rows[index].key, [rows]);
  const virtualizer = useVirtualizer({ count: rows.length, getScrollElement, estimateSize: () => ROW_HEIGHT, getItemKey, overscan: 8 });
  return (
    <div ref={scroller} className="review-list" data-testid="review-list" aria-label={translate("review.list")} role="list">
      <div className="git-rows-sizer" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((virtual) => {
          const row = rows[virtual.index];
          let content;
          if (row.type === "group") {
            const { group } = row;
            content = (
              <div className="review-group-header text-11.5 font-semibold">
                <span>{group.kind === "unsaved" ? translate("review.group.unsaved") : translate("review.group.phase", { phase: group.phase ?? "" })}</span>
                <span className="git-count">{plural("git.group.count", group.items.length)}</span>
                {group.readOnly && <span className="text-3 font-normal">{translate("review.group.readOnly")}</span>}
              </div>
            );
          } else if (row.type === "empty") {
            content = <p className="text-3 text-11.5 review-empty-group">{translate(row.group.pending ? "review.group.pending" : "review.group.empty")}</p>;
          } else {
            const key = reviewItemKey(row.item);
            const stat = stats.get(key) ?? null;
            const word = WORD[row.item.kind] ?? row.item.kind;
            const label =
              translate("review.row.label", { path: row.item.path, status: word }) +
              (stat ? `, ${translate("review.row.stats", { added: stat.added, removed: stat.removed })}` : "");
            content = (
              <button type="button" className="review-row" aria-label={label} aria-current={selected === key || undefined} data-path={row.item.path} onClick={() => onSelect(key)}>
                <span className={`git-kind git-tone-${TONE[row.item.kind] ?? "neutral"}`}>{word}</span>
                <PathLabel path={row.item.path} folderClassName="text-3 text-11" />
                {stat && (
                  <span className="review-stats font-mono text-11">
                    <span className="text-success-fg">+{stat.added}</span> <span className="text-danger-fg">−{stat.removed}</span>
                  </span>
                )}
              </button>
            );
          }
          return (
            <div key={virtual.key} role="listitem" className="git-row-slot" style={{ transform: `translateY(${virtual.start}px)` }}>
              {content}
            </div>
          );
        })}
      </div>
    </div>
  );
}

export function ReviewScreen({ root }: { root: string }) {
  const status = useUiState((state) => state.git.status);
  const log = useUiState((state) => state.git.log);
  const busy = useUiState((state) => state.git.operation !== null);
  const filesVersion = useCommitFilesVersion();
  const history = useHistory(root).history;
  const start = lastBuildStart(history?.runs);
  const [selected, setSelected] = useState<string | null>(null);
  const [stats, setStats] = useState(() => new Map<string, DiffStats | null>());
  const [dialog, setDialog] = useState<GitDialogRequest | null>(null);
  const diffPane = useRef<HTMLElement>(null);

  useEffect(() => watchGitState(root), [root]);
  const groups = useMemo(
    () => (status ? reviewGroups(root, status, log, start, loadedCommitFiles) : []),
    // The commit files' version makes the groups pick up files that arrived.
    [root, status, log, start, filesVersion],
  );
  useRequestMissingFiles(root, groups);
  const rows = useMemo(() => rowsOf(groups), [groups]);
  const items = useMemo(() => new Map(groups.flatMap((group) => group.items.map((item) => [reviewItemKey(item), { item, group }] as const))), [groups]);
  const current = selected !== null ? items.get(selected) ?? null : null;
  useEffect(() => {
    if (selected !== null && !items.has(selected)) setSelected(null);
  }, [items, selected]);
  // In a narrow centre the diff lies below the list: a chosen file brings it into view. Beside
  // the list it is always in view and nothing moves.
  useEffect(() => {
    if (selected !== null) diffPane.current?.scrollIntoView({ block: "nearest" });
  }, [selected]);

  if (status === null) return <p className="git-empty text-3 text-12">{translate("review.loading")}</p>;
  const nothing = groups.every((group) => group.items.length === 0) && groups.length === 1;
  if (nothing) {
    return (
      <div className="review-empty" data-testid="review-screen">
        <h2 className="text-14 font-semibold text-strong">{translate("review.empty.title")}</h2>
        <p className="text-3">{translate("review.empty.body")}</p>
        <button type="button" className="btn btn-primary" onClick={() => setMode("construir")}>
          {translate("review.empty.build")}
        </button>
      </div>
    );
  }

  const onLoaded = (key: string) => (diff: FileDiff) =>
    setStats((previous) => {
      const next = new Map(previous);
      next.set(key, diffStats(diff));
      return next;
    });

  const item = current?.item ?? null;
  const undoReason =
    item === null || current?.group.kind !== "unsaved"
      ? null
      : item.mode === "staged"
        ? translate("review.undo.reason.staged")
        : busy
          ? translate("git.commit.reason.running")
          : null;

  return (
    <div className="review-screen" data-testid="review-screen">
      <div className="review-layout">
        <aside className="review-side">
          <SaveVersionBox root={root} />
          <h2 className="text-12 font-semibold text-strong review-list-title">{translate("review.list")}</h2>
          <ReviewList rows={rows} selected={selected} stats={stats} onSelect={setSelected} />
        </aside>
        <section className="review-diff" data-testid="review-diff" ref={diffPane}>
          {item === null || current === null ? (
            <p className="git-empty text-3 text-12">{translate("review.pick")}</p>
          ) : (
            <>
              <div className="review-file-toolbar" role="toolbar" aria-label={translate("review.file.toolbar")}>
                <PathLabel path={item.path} className="review-file-name text-12 font-semibold text-strong" folderClassName="text-3 text-11 font-normal" />
                <button
                  type="button"
                  className="btn btn-secondary"
                  aria-disabled={item.kind === "removido" || undefined}
                  title={item.kind === "removido" ? translate("review.explain.removed") : translate("review.explain.title", { path: item.path })}
                  onClick={() => item.kind !== "removido" && explainFile(joinRoot(root, item.path))}
                >
                  {translate("review.explain")}
                </button>
                {current.group.kind === "unsaved" && (
                  <button
                    type="button"
                    className="btn btn-secondary"
                    aria-disabled={undoReason !== null || undefined}
                    title={undoReason ?? translate("review.undo.title", { path: item.path })}
                    onClick={() =>
                      undoReason === null &&
                      setDialog({ kind: "discardOne", path: item.path, untracked: item.mode === "untracked", confirm: () => void discardOne(root, item.path, item.mode === "untracked") })
                    }
                  >
                    {translate("review.undo")}
                  </button>
                )}
              </div>
              <DiffView
                key={selected}
                root={root}
                path={item.path}
                mode={item.mode}
                hash={item.hash}
                oldPath={item.oldPath}
                readOnly={item.mode === "commit" || current.group.readOnly}
                onLoaded={onLoaded(selected!)}
              />
            </>
          )}
        </section>
      </div>
      {dialog && <GitDialog request={dialog} close={() => setDialog(null)} />}
    </div>
  );
}

export default ReviewScreen;
