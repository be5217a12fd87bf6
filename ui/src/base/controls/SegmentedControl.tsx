// A labelled group of buttons in three modes: tabs and radio (one selected item, moving selects)
// and nav (every item focusable, the current one marked as the page).
import { useRef, type KeyboardEvent } from "react";
import { rovingTarget } from "./roving";

export interface SegmentItem {
  value: string;
  label: string;
  count?: number;
  warning?: string;
  disabledReason?: string;
}

export function SegmentedControl({
  label,
  items,
  value,
  onChange,
  mode = "radio",
  testId,
}: {
  label: string;
  items: readonly SegmentItem[];
  value: string | null;
  onChange: (value: string) => void;
  mode?: "tabs" | "radio" | "nav";
  testId?: string;
}) {
  const refs = useRef<Array<HTMLButtonElement | null>>([]);
  const enabled = items.map((item) => !item.disabledReason);
  const selectedIndex = items.findIndex((item) => item.value === value);
  const focusIndex = selectedIndex >= 0 ? selectedIndex : enabled.indexOf(true);
  const role = mode === "tabs" ? "tablist" : mode === "radio" ? "radiogroup" : "group";
  const itemRole = mode === "tabs" ? "tab" : mode === "radio" ? "radio" : undefined;

  const onKeyDown = (event: KeyboardEvent, index: number) => {
    const target = rovingTarget(event.key, index, enabled);
    if (target === null) return;
    event.preventDefault();
    refs.current[target]?.focus();
    if (mode !== "nav") onChange(items[target].value);
  };

  return (
    <div role={role} aria-label={label} className="segmented" data-testid={testId}>
      {items.map((item, index) => {
        const selected = item.value === value;
        return (
          <button
            key={item.value}
            ref={(element) => {
              refs.current[index] = element;
            }}
            type="button"
            role={itemRole}
            className="segmented-item text-12"
            aria-checked={mode === "radio" ? selected : undefined}
            aria-selected={mode === "tabs" ? selected : undefined}
            aria-current={mode === "nav" && selected ? "page" : undefined}
            aria-disabled={item.disabledReason ? true : undefined}
            title={item.disabledReason}
            tabIndex={mode === "nav" || index === focusIndex ? 0 : -1}
            data-value={item.value}
            onKeyDown={(event) => onKeyDown(event, index)}
            onClick={() => {
              if (!item.disabledReason && !selected) onChange(item.value);
            }}
          >
            {item.label}
            {item.count !== undefined && <span className="segmented-count"> ({item.count})</span>}
            {item.warning && (
              <span className="segmented-dot">
                <span className="sr-only">{item.warning}</span>
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}
