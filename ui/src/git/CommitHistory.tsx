// The commit history: a timeline of the loaded commits with their type, subject, refs and phase
// chips, the files of the expanded commit, a search over the loaded entries and paging by a
// marker at the end of the list.
import { useEffect, useRef } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { copyText, logToBackend } from "../base/adapter";
import { translate } from "../base/translate";
import { stripPhaseTag } from "./commit_subjects";
import type { CommitFile, LogEntry } from "./git_types";
import { showToast } from "./git_slice";
import { GitIcon } from "./GitIcons";
import { PathLabel } from "./PathLabel";
import { commitPhaseChip, commitRefs, commitType, dotState, isOldCommit, matchesLogQuery, relativeCommitTime, type BoardCard } from "./history_model";

export interface CommitHistoryProps {
  entries: LogEntry[];
  now: number;
  selected: string | null;
  files: CommitFile[] | null;
  filesError: string | null;
  openFile: { hash: string; path: string } | null;
  current: string | null;
  upstream: string | null;
  showBuilds: boolean;
  search: string | null;
  onSearch: (text: string | null) => void;
  exhausted: boolean;
  cards?: BoardCard[] | null;
  onSelect: (hash: string) => void;
  onSelectFile: (hash: string, path: string, oldPath: string | null) => void;
  onLoadMore?: () => void;
  /** Opens a phase's spec; absent where specs cannot be opened. */
  onOpenSpec?: (slug: string) => void;
}

const KIND_TONES: Record<string, string> = { modificado: "warning", novo: "success", removido: "danger", renomeado: "accent", untracked: "success" };

function CommitFiles({ hash, files, error, open, onSelectFile }: { hash: string; files: CommitFile[] | null; error: string | null; open: { hash: string; path: string } | null; onSelectFile: CommitHistoryProps["onSelectFile"] }) {
  if (error !== null) return <p role="alert" className="git-reason text-danger-fg text-11.5">{translate("git.error.withMessage", { message: error })}</p>;
  if (files === null) return <p className="text-3 text-11.5">{translate("git.log.files.loading", { hash: hash.slice(0, 7) })}</p>;
  if (files.length === 0) return <p className="text-3 text-11.5">{translate("git.log.files.none")}</p>;
  return (
    <ul className="git-commit-files" aria-label={translate("git.log.files", { hash: hash.slice(0, 7) })}>
      {files.map((file) => (
        <li key={file.path}>
          <button
            type="button"
            className="git-commit-file"
            aria-pressed={open?.hash === hash && open.path === file.path}
            aria-label={translate("git.log.file.open", { path: file.path, hash: hash.slice(0, 7) })}
            onClick={() => onSelectFile(hash, file.path, file.kind === "renomeado" ? file.old_path : null)}
          >
            <PathLabel path={file.path} className="font-mono text-11.5" folderClassName="text-3" />
            <span className={`git-kind git-tone-${KIND_TONES[file.kind] ?? "neutral"}`}>{translate(`git.log.kind.${file.kind}`)}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

function LoadMoreMarker({ count, onLoadMore }: { count: number; onLoadMore: () => void }) {
  const marker = useRef<HTMLDivElement>(null);
  const load = useRef(onLoadMore);
  load.current = onLoadMore;
  useEffect(() => {
    const element = marker.current;
    if (!element || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver((seen) => {
      if (seen.some((entry) => entry.isIntersecting)) load.current();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [count]);
  return <div ref={marker} className="git-log-marker" data-testid="git-log-marker" aria-hidden="true" />;
}

export function CommitHistory(props: CommitHistoryProps) {
  const { entries, now, selected, search, onSearch } = props;
  const searchBox = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (search !== null) searchBox.current?.focus();
  }, [search !== null]);
  const active = search !== null && search.trim() !== "";
  const shown = active ? entries.filter((entry) => matchesLogQuery(entry, search)) : entries;

  return (
    <div className="git-history" data-testid="git-history">
      {search !== null && (
        <div className="git-history-search">
          <FieldBlock className="git-history-search-field">
            <input
              ref={searchBox}
              className="git-input"
              aria-label={translate("git.log.searchText")}
              placeholder={translate("git.log.searchPlaceholder")}
              value={search}
              onChange={(event) => onSearch(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Escape") {
                  event.preventDefault();
                  event.stopPropagation();
                  onSearch(null);
                }
              }}
            />
          </FieldBlock>
          <button
            type="button"
            className="git-link-button"
            aria-disabled={search === "" || undefined}
            title={search === "" ? translate("git.log.clearEmpty") : undefined}
            onClick={() => search !== "" && onSearch("")}
          >
            {translate("git.log.clear")}
          </button>
        </div>
      )}
      {entries.length === 0 && <p className="git-empty text-3 text-12">{translate("git.log.empty")}</p>}
      {entries.length > 0 && shown.length === 0 && <p className="git-empty text-3 text-12">{translate("git.log.noMatch")}</p>}
      <ol className="git-timeline">
        {shown.map((entry) => {
          const { type, subject } = commitType(entry);
          const chip = commitPhaseChip(entry, props.cards ?? null);
          const refs = commitRefs(entry, props.current, props.upstream, props.showBuilds);
          const state = dotState(entry, props.upstream);
          const old = isOldCommit(entry, now);
          const shortHash = entry.hash.slice(0, 7);
          const shownSubject = (chip && type !== "merge" ? stripPhaseTag(subject) : subject).split("\n")[0];
          const dotLabel = [
            entry.head ? translate("git.log.dot.head") : null,
            translate(`git.log.dot.${state}`),
            old ? translate("git.log.dot.old") : null,
          ]
            .filter(Boolean)
            .join(" · ");
          const isSelected = selected === entry.hash;
          return (
            <li key={entry.hash} className="git-commit" title={entry.date} data-hash={entry.hash}>
              <span className={`git-dot git-dot-${state}${entry.head ? " git-dot-head" : ""}${old ? " git-dot-old" : ""}`} role="img" aria-label={dotLabel} />
              <div className="git-commit-body">
                <button
                  type="button"
                  className="git-commit-select"
                  aria-expanded={isSelected}
                  aria-label={translate("git.log.select", { hash: shortHash })}
                  onClick={() => props.onSelect(entry.hash)}
                >
                  <span className="git-commit-subject">
                    {type && <span className={`git-type-chip git-type-${type}`}>{type}</span>}
                    <span>{shownSubject}</span>
                  </span>
                  <span className="git-commit-meta text-3 text-11">
                    <span className="font-mono">{shortHash}</span> {entry.author} · {relativeCommitTime(entry.date, now)}
                  </span>
                  {refs.length > 0 && (
                    <span className="git-refs">
                      {refs.map((ref) => (
                        <span key={`${ref.kind}:${ref.label}`} className={`git-ref git-tone-${ref.tone}`} title={ref.tooltip}>
                          {ref.label}
                        </span>
                      ))}
                    </span>
                  )}
                </button>
                {chip &&
                  (chip.action?.kind === "spec" && props.onOpenSpec ? (
                    <button
                      type="button"
                      className="git-phase-chip font-mono text-11"
                      aria-label={translate("git.log.phase.spec", { label: chip.label, slug: chip.action.slug })}
                      title={translate("git.log.phase.spec", { label: chip.label, slug: chip.action.slug })}
                      onClick={() => chip.action?.kind === "spec" && props.onOpenSpec?.(chip.action.slug)}
                    >
                      {chip.label}
                    </button>
                  ) : (
                    <span className="git-phase-chip font-mono text-11">{chip.label}</span>
                  ))}
                <span className="git-commit-actions">
                  <button
                    type="button"
                    className="git-icon-button"
                    aria-label={translate("git.log.copy", { hash: shortHash })}
                    title={translate("git.log.copyTitle")}
                    onClick={() =>
                      void copyText(entry.hash).then((ok) => {
                        if (ok) showToast(translate("git.log.copied", { hash: shortHash }));
                        else logToBackend(translate("git.log.copyFailed", { hash: entry.hash, error: "clipboard" }));
                      })
                    }
                  >
                    <GitIcon name="copy" size={13} />
                  </button>
                </span>
                {isSelected && (
                  <CommitFiles hash={entry.hash} files={props.files} error={props.filesError} open={props.openFile} onSelectFile={props.onSelectFile} />
                )}
              </div>
            </li>
          );
        })}
      </ol>
      {props.onLoadMore && !props.exhausted && !active && entries.length > 0 && <LoadMoreMarker count={entries.length} onLoadMore={props.onLoadMore} />}
    </div>
  );
}
