// A model chooser: a button with the current choice that opens a searchable list of the engine's
// models, "Padrão da engine" (no choice) first.
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { usePopupPlacement } from "../base/controls/usePopupPlacement";
import { translate } from "../base/translate";
import type { ModelOption, ModelSelectProps } from "./model_select_props";

interface Props extends ModelSelectProps {
  label: string;
  onChange: (model: string | null) => void;
}

interface Choice {
  id: string | null;
  label: string;
}

/** The options for a search text: no choice first, then the matching models, an unlisted value leading them. */
export function modelChoices(models: readonly ModelOption[], value: string | null, status: string, search: string): Choice[] {
  const listed = value !== null && status !== "error" && !models.some((model) => model.id === value);
  const all = listed ? [{ id: value, label: value }, ...models] : [...models];
  const needle = search.trim().toLowerCase();
  const matching = all.filter((model) => needle === "" || model.id.toLowerCase().includes(needle) || model.label.toLowerCase().includes(needle));
  return [{ id: null, label: translate("modelSelect.default") }, ...matching];
}

function choiceText(models: readonly ModelOption[], value: string | null): string {
  if (value === null) return translate("modelSelect.default");
  return models.find((model) => model.id === value)?.label ?? value;
}

export function ModelSelect({ label, value, models, status, reason, disabledReason, unverified, onChange }: Props) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [active, setActive] = useState(-1);
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const searchField = useRef<HTMLInputElement>(null);
  const popup = useRef<HTMLDivElement>(null);
  const optionRefs = useRef<Array<HTMLLIElement | null>>([]);
  const listId = useId();
  const choices = useMemo(() => modelChoices(models, value, status, search), [models, value, status, search]);
  const blocked = disabledReason ?? (status === "unsupported" ? reason || translate("modelSelect.unsupported") : null);
  const shown = choiceText(models, value);
  usePopupPlacement(popup, open, { anchor: button });
  const accessible = translate(unverified ? "modelSelect.accessible.unverified" : "modelSelect.accessible", { label, value: shown });

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [open]);

  useEffect(() => {
    if (open && active < 0) searchField.current?.focus();
    if (open && active >= 0) optionRefs.current[active]?.focus();
  }, [open, active]);

  const openList = () => {
    setSearch("");
    setActive(-1);
    setOpen(true);
  };
  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };
  const choose = (choice: Choice) => {
    close(true);
    if (choice.id !== value) onChange(choice.id);
  };
  const move = (index: number) => {
    if (choices.length > 0) setActive(Math.max(0, Math.min(choices.length - 1, index)));
  };

  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      move(event.key === "ArrowDown" ? 0 : choices.length - 1);
    } else if (event.key === "Escape") {
      event.preventDefault();
      close(true);
    } else if (event.key === "Tab") close(false);
  };

  const onOptionKey = (event: KeyboardEvent<HTMLLIElement>, index: number) => {
    const keys: Record<string, () => void> = {
      ArrowDown: () => move(index + 1),
      ArrowUp: () => move(index - 1),
      Home: () => move(0),
      End: () => move(choices.length - 1),
      Enter: () => choose(choices[index]),
      " ": () => choose(choices[index]),
      Escape: () => close(true),
    };
    const action = keys[event.key];
    if (action) {
      event.preventDefault();
      action();
    } else if (event.key === "Tab") close(false);
    else if (event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      setSearch((text) => text + event.key);
      setActive(-1);
    }
  };

  const statusLine =
    status === "loading" ? translate("modelSelect.loading") : status === "error" && reason ? reason : null;
  return (
    <div ref={root} className="model-select" data-testid="model-select">
      <button
        ref={button}
        type="button"
        className="model-select-button border rounded-sm"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={accessible}
        disabled={blocked !== null}
        title={blocked ? translate("modelSelect.blockedTitle", { value: shown, reason: blocked }) : shown}
        onClick={() => (open ? close(false) : openList())}
      >
        <span className="model-select-value">{shown}</span>
        {unverified && <span className="model-select-unverified text-11 text-3">{translate("modelSelect.unverified")}</span>}
      </button>
      {blocked && (
        <span className="model-select-reason text-11.5 text-3" title={blocked}>
          {blocked}
        </span>
      )}
      {open && (
        <div ref={popup} className="model-select-popup bg-panel border rounded-sm">
          <FieldBlock>
            <input
              ref={searchField}
              className="model-select-search bg-input border rounded-sm text"
              aria-label={translate("modelSelect.search")}
              placeholder={translate("modelSelect.search")}
              aria-controls={listId}
              autoComplete="off"
              spellCheck={false}
              value={search}
              onChange={(event) => {
                setSearch(event.target.value);
                setActive(-1);
              }}
              onKeyDown={onSearchKey}
            />
          </FieldBlock>
          {statusLine && (
            <p className="model-select-status text-11.5 text-3" role="status">
              {statusLine}
            </p>
          )}
          <ul id={listId} className="model-select-options" role="listbox" aria-label={translate("modelSelect.options")}>
            {choices.map((choice, index) => (
              <li
                key={choice.id ?? ""}
                ref={(element) => {
                  optionRefs.current[index] = element;
                }}
                role="option"
                tabIndex={-1}
                className="model-select-option"
                aria-selected={choice.id === value}
                data-active={index === active || undefined}
                onKeyDown={(event) => onOptionKey(event, index)}
                onClick={() => choose(choice)}
              >
                {choice.label}
                {choice.id !== null && choice.label !== choice.id && <span className="model-select-id font-mono text-11 text-3">{choice.id}</span>}
              </li>
            ))}
          </ul>
          {choices.length === 1 && search.trim() !== "" && (
            <p className="model-select-status text-11.5 text-3">{translate("modelSelect.empty")}</p>
          )}
        </div>
      )}
    </div>
  );
}
