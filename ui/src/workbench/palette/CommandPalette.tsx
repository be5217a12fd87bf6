// The command palette: one field that filters the window's commands, feature folders and files;
// Enter runs the highlighted entry after the palette has closed. An entry that hands the keyboard
// to an area keeps it there; otherwise the focus goes back to where it was.
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { FieldBlock } from "../../base/controls/FieldBlock";
import { useProjectTree } from "../../workspace/useProjectTree";
import { sessionStartBlockedReason } from "../../conversations/session_selectors";
import { Dialog } from "../../base/dialogs/Dialog";
import { useOptionalLayout } from "../../base/layout/LayoutProvider";
import { visibleOf } from "../../base/layout/layout_model";
import { uiStore, useUiState } from "../../base/store";
import { focusRequestCount } from "../../base/focus_requests";
import { translate } from "../../base/translate";
import { paletteActions } from "./palette_actions";
import { buildPaletteEntries, filterPaletteEntries, type PaletteEntry } from "./palette_entries";

function usePaletteEntries(): { entries: PaletteEntry[]; treeLoading: boolean } {
  const project = useUiState((state) => state.project.current);
  const tabs = useUiState((state) => state.tabs);
  const session = useUiState((state) => state.session);
  const layoutValue = useOptionalLayout();
  const tree = useProjectTree(project?.path ?? null);
  const controller = layoutValue?.controller ?? null;
  const layout = layoutValue?.layout ?? null;
  const focused = layoutValue?.focused ?? null;
  const entries = useMemo(
    () =>
      buildPaletteEntries({
        hasProject: project !== null,
        root: project?.path ?? null,
        tree: tree.nodes,
        layout:
          controller && layout
            ? { visible: visibleOf(layout), focused, hideReason: (panel) => controller.hideReason(panel) }
            : null,
        startReason: (intent) => sessionStartBlockedReason(uiStore.getState(), intent),
        actions: paletteActions(controller),
      }),
    // The conversation start reasons follow the tabs and the session.
    [project, tree.nodes, controller, layout, focused, tabs, session],
  );
  return { entries, treeLoading: project !== null && tree.nodes === null };
}

export function CommandPalette({ onClose }: { onClose: () => void }) {
  const [query, setQuery] = useState("");
  const [highlight, setHighlight] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const listId = useId();
  const handedOver = useRef(false);
  const { entries, treeLoading } = usePaletteEntries();
  const results = useMemo(() => filterPaletteEntries(entries, query), [entries, query]);
  const current = results.length === 0 ? -1 : Math.min(highlight, results.length - 1);

  useEffect(() => {
    if (current < 0) return;
    list.current?.querySelector<HTMLElement>(`[data-index="${current}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [current]);

  const run = (entry: PaletteEntry | undefined) => {
    if (!entry || entry.reason) return;
    const requests = focusRequestCount();
    onClose();
    entry.run();
    handedOver.current = focusRequestCount() !== requests;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    const move = (next: number) => {
      event.preventDefault();
      if (results.length > 0) setHighlight((next + results.length) % results.length);
    };
    if (event.key === "ArrowDown") move(current + 1);
    else if (event.key === "ArrowUp") move(current - 1);
    else if (event.key === "Home") move(0);
    else if (event.key === "End") move(results.length - 1);
    else if (event.key === "Enter") {
      event.preventDefault();
      run(results[current]);
    }
  };

  const optionId = (index: number) => `${listId}-${index}`;
  return (
    <Dialog
      title={translate("palette.title")}
      onClose={onClose}
      initialFocus={input}
      returnsFocus={() => !handedOver.current}
      testId="command-palette"
      className="palette"
      footer={<p className="palette-hint text-11.5 text-3">{translate("palette.hint")}</p>}
    >
      <FieldBlock>
        <input
          ref={input}
          className="palette-input bg-input border rounded-sm text"
          role="combobox"
          aria-label={translate("palette.input")}
          placeholder={translate("palette.placeholder")}
          autoComplete="off"
          spellCheck={false}
          aria-expanded={results.length > 0}
          aria-controls={listId}
          aria-activedescendant={current >= 0 ? optionId(current) : undefined}
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setHighlight(0);
          }}
          onKeyDown={onKeyDown}
        />
      </FieldBlock>
      {results.length === 0 ? (
        <p className="palette-status text-3" role="status">
          {translate(treeLoading ? "palette.loading" : "palette.empty")}
        </p>
      ) : (
        <ul ref={list} id={listId} className="palette-results" role="listbox" aria-label={translate("palette.results")}>
          {results.map((entry, index) => {
            const reasonId = `${optionId(index)}-reason`;
            return (
              <li
                key={entry.id}
                id={optionId(index)}
                role="option"
                className="palette-option"
                aria-selected={index === current}
                aria-disabled={entry.reason ? true : undefined}
                aria-describedby={entry.reason ? reasonId : undefined}
                data-index={index}
                data-kind={entry.kind}
                onMouseMove={() => setHighlight(index)}
                onClick={() => run(entry)}
              >
                <span className={entry.kind === "command" ? "palette-label" : "palette-label font-mono"}>{entry.label}</span>
                {entry.reason && (
                  <span id={reasonId} className="palette-reason text-11.5 text-3">
                    {entry.reason}
                  </span>
                )}
                <span className="palette-kind text-11 text-3">{translate(`palette.kind.${entry.kind}`)}</span>
              </li>
            );
          })}
        </ul>
      )}
    </Dialog>
  );
}
