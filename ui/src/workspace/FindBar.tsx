// The editor's find bar, drawn inside the find panel at the top of the editor: a literal query,
// a case toggle, the counter, previous, next and close. Typing selects the first match at or
// after the selection; Enter and Shift+Enter step with wrap-around; Escape closes.
import { FieldBlock } from "../base/controls/FieldBlock";
import { SearchQuery, closeSearchPanel, findNext, findPrevious, getSearchQuery, setSearchQuery } from "@codemirror/search";
import { EditorSelection } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { translate } from "../base/translate";
import { countMatches, firstMatchFrom } from "./find_count";

export interface FindBarProps {
  view: EditorView;
  /** Grows on every update of the view while the bar is open. */
  version: number;
}

export function FindBar({ view, version }: FindBarProps) {
  const input = useRef<HTMLInputElement>(null);
  const query = getSearchQuery(view.state);
  const [, redraw] = useState(0);

  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);

  const apply = (search: string, caseSensitive: boolean) => {
    const next = new SearchQuery({ search, caseSensitive, literal: true });
    view.dispatch({ effects: setSearchQuery.of(next) });
    const match = search === "" ? null : firstMatchFrom(view.state, next, view.state.selection.main.from);
    if (match) {
      const range = EditorSelection.range(match.from, match.to);
      view.dispatch({ selection: EditorSelection.create([range]), effects: EditorView.scrollIntoView(range, { y: "center" }) });
    }
    redraw((count) => count + 1);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === "Enter") {
      event.preventDefault();
      if (event.shiftKey) findPrevious(view);
      else findNext(view);
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      closeSearchPanel(view);
      view.focus();
    } else if ((event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === "f") {
      event.preventDefault();
      event.stopPropagation();
      input.current?.select();
    }
  };

  const count = query.search === "" ? null : countMatches(view.state, query);
  const counter =
    count === null
      ? ""
      : count.total === 0
        ? translate("find.none")
        : translate("find.count", { n: count.index === 0 ? "?" : count.index, m: count.total });

  return (
    <div className="find-bar" role="search" aria-label={translate("find.widget")} data-version={version}>
      <FieldBlock className="find-field">
        <input
          ref={input}
          className="find-input text-12.5"
          main-field="true"
          aria-label={translate("find.input")}
          placeholder={translate("find.input")}
          spellCheck={false}
          value={query.search}
          onChange={(event) => apply(event.target.value, query.caseSensitive)}
          onKeyDown={onKeyDown}
        />
      </FieldBlock>
      <button
        type="button"
        className="find-toggle text-12"
        aria-pressed={query.caseSensitive}
        aria-label={translate("find.caseSensitive")}
        title={translate("find.caseSensitive")}
        onClick={() => apply(query.search, !query.caseSensitive)}
      >
        {translate("find.caseSensitive.short")}
      </button>
      <span className="find-counter text-12 text-3" aria-live="polite" data-testid="find-counter">
        {counter}
      </span>
      <IconButton label={translate("find.prev")} onClick={() => findPrevious(view)} path="M3 9l4-4 4 4" />
      <IconButton label={translate("find.next")} onClick={() => findNext(view)} path="M3 5l4 4 4-4" />
      <IconButton
        label={translate("find.close")}
        onClick={() => {
          closeSearchPanel(view);
          view.focus();
        }}
        path="M3.5 3.5l7 7M10.5 3.5l-7 7"
      />
    </div>
  );
}

function IconButton({ label, onClick, path }: { label: string; onClick: () => void; path: string }) {
  return (
    <button type="button" className="find-icon-button" aria-label={label} title={label} onClick={onClick}>
      <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
        <path d={path} fill="none" stroke="currentColor" strokeWidth="1.3" />
      </svg>
    </button>
  );
}
