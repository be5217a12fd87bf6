// The sidebar's project search: runs on Enter only, keeps only the newest request's answer, and
// lists the matches grouped by file; choosing one opens the file with the match selected.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { errorText, invokeCommand } from "../base/adapter";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";
import { openFile } from "../workspace";
import { FileIcon } from "../workspace/FileIcon";
import { matchSnippet, type SnippetMatch } from "./match_snippet";

export const MAX_SEARCH_MATCHES = 2000;

interface SearchMatch extends SnippetMatch {
  line: number;
}

interface SearchFile {
  path: string;
  matches: SearchMatch[];
}

interface SearchResult {
  files: SearchFile[];
  total: number;
  truncated: boolean;
}

type Status = "idle" | "loading" | "done" | "error";

const NO_RESULT: SearchResult = { files: [], total: 0, truncated: false };

export function SearchView({ root }: { root: string }) {
  const [query, setQuery] = useState("");
  const [caseSensitive, setCaseSensitive] = useState(false);
  const [status, setStatus] = useState<Status>("idle");
  const [result, setResult] = useState<SearchResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const requests = useRef(0);
  const mounted = useRef(true);
  const input = useRef<HTMLInputElement>(null);
  const focusWanted = useUiState((state) => state.ui.searchFocus);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    if (!focusWanted) return;
    input.current?.focus();
    input.current?.select();
    uiStore.setSlice("ui", { searchFocus: false });
  }, [focusWanted]);

  const run = () => {
    if (query.trim() === "") return;
    const request = ++requests.current;
    setStatus("loading");
    setResult(null);
    setError(null);
    const current = () => mounted.current && request === requests.current;
    invokeCommand<SearchResult | null>("project_search", { root, query, caseSensitive }).then(
      (answer) => {
        if (!current()) return;
        setResult(answer ?? NO_RESULT);
        setCollapsed(new Set());
        setStatus("done");
      },
      (failure) => {
        if (!current()) return;
        setError(errorText(failure));
        setStatus("error");
      },
    );
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
    event.preventDefault();
    run();
  };

  const toggle = (path: string) =>
    setCollapsed((current) => {
      const next = new Set(current);
      if (next.has(path)) next.delete(path);
      else next.add(path);
      return next;
    });

  const open = (path: string, match: SearchMatch) =>
    openFile(`${root.replace(/\/+$/, "")}/${path}`, { line: match.line, start: match.start, end: match.end });

  return (
    <div className="search-view" data-testid="search-view">
      <div className="search-form">
        <FieldBlock className="search-field">
          <input
            ref={input}
            className="search-input text-12.5"
            aria-label={translate("search.input")}
            placeholder={translate("search.placeholder")}
            spellCheck={false}
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            onKeyDown={onKeyDown}
          />
        </FieldBlock>
        <button
          type="button"
          className="search-case text-12"
          aria-pressed={caseSensitive}
          aria-label={translate("search.caseSensitive")}
          title={translate("search.caseSensitive")}
          onClick={() => setCaseSensitive((on) => !on)}
        >
          {translate("search.caseSensitive.short")}
        </button>
      </div>
      {status === "loading" && (
        <p className="search-status text-12 text-3" role="status" aria-busy="true">
          {translate("search.loading")}
        </p>
      )}
      {status === "error" && (
        <p className="search-status text-12 text-danger-fg" role="alert">
          {translate("search.error", { message: error ?? "" })}
        </p>
      )}
      {status === "done" && result && <SearchResults result={result} collapsed={collapsed} onToggle={toggle} onOpen={open} />}
    </div>
  );
}

interface SearchResultsProps {
  result: SearchResult;
  collapsed: ReadonlySet<string>;
  onToggle: (path: string) => void;
  onOpen: (path: string, match: SearchMatch) => void;
}

function SearchResults({ result, collapsed, onToggle, onOpen }: SearchResultsProps) {
  if (result.total === 0) return <p className="search-status text-12 text-3">{translate("search.empty")}</p>;
  return (
    <>
      <p className="search-summary text-12 text-2">{translate("search.summary", { matches: result.total, files: result.files.length })}</p>
      {result.truncated && <p className="search-truncated text-12 text-warning-fg">{translate("search.truncated", { max: MAX_SEARCH_MATCHES })}</p>}
      <div className="search-results" role="list" aria-label={translate("area.search")}>
        {result.files.map((file) => (
          <SearchGroup key={file.path} file={file} open={!collapsed.has(file.path)} onToggle={onToggle} onOpen={onOpen} />
        ))}
      </div>
    </>
  );
}

/**
 * A left-to-right mark after the text before the match: that text is laid out right to left so it
 * gives way from its start, and without the mark the blanks it ends with would move to its start.
 */
const KEEP_TRAILING_BLANKS = "\u200e";

function SearchGroup({ file, open, onToggle, onOpen }: { file: SearchFile; open: boolean; onToggle: (path: string) => void; onOpen: (path: string, match: SearchMatch) => void }) {
  const slash = file.path.lastIndexOf("/");
  const name = file.path.slice(slash + 1);
  const folder = slash > 0 ? file.path.slice(0, slash) : "";
  return (
    <div className="search-group" role="listitem" data-testid="search-group" data-path={file.path}>
      <button type="button" className="search-group-header text-12.5" aria-expanded={open} aria-label={translate("search.group.toggle", { path: file.path })} onClick={() => onToggle(file.path)}>
        <svg className="search-chevron" width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
          <path d={open ? "M2 3.5l3 3 3-3" : "M3.5 2l3 3-3 3"} fill="none" stroke="currentColor" strokeWidth="1.3" />
        </svg>
        <FileIcon name={name} />
        <span className="search-group-name text-strong">{name}</span>
        {folder !== "" && <span className="search-group-folder text-11.5 text-3">{folder}</span>}
        <span className="search-group-count text-11" title={translate("search.group.count", { n: file.matches.length })}>
          {file.matches.length}
        </span>
      </button>
      {open &&
        file.matches.map((match, index) => {
          const snippet = matchSnippet(match);
          return (
            <button
              key={index}
              type="button"
              className="search-result text-12"
              data-testid="search-result"
              aria-label={translate("search.result.open", { path: file.path, line: match.line })}
              title={translate("search.result.line", { line: match.line })}
              onClick={() => onOpen(file.path, match)}
            >
              <span className="search-result-line text-3">{match.line}</span>
              <span className="search-result-text font-mono">
                <span className="search-result-before">
                  <bdi>
                    {snippet.cutStart && "…"}
                    {snippet.before}
                    {KEEP_TRAILING_BLANKS}
                  </bdi>
                </span>
                <span className="search-result-tail">
                  <mark className="search-result-match">{snippet.match}</mark>
                  <span className="search-result-after">
                    {snippet.after}
                    {snippet.cutEnd && "…"}
                  </span>
                </span>
              </span>
            </button>
          );
        })}
    </div>
  );
}
