// Underlined tabs with arrow-key movement, an optional icon and an optional activity dot.
import { useRef, type KeyboardEvent, type ReactNode } from "react";
import { rovingTarget } from "./roving";

export interface TabItem {
  value: string;
  label: string;
  icon?: ReactNode;
  activity?: string;
  disabledReason?: string;
}

export function TabBar({
  label,
  tabs,
  value,
  onChange,
  end,
}: {
  label: string;
  tabs: readonly TabItem[];
  value: string;
  onChange: (value: string) => void;
  /** Shown at the bar's right end, outside the tab list. */
  end?: ReactNode;
}) {
  const refs = useRef<Array<HTMLButtonElement | null>>([]);
  const enabled = tabs.map((tab) => !tab.disabledReason);
  const selectedIndex = tabs.findIndex((tab) => tab.value === value);
  const focusIndex = selectedIndex >= 0 ? selectedIndex : enabled.indexOf(true);
  const onKeyDown = (event: KeyboardEvent, index: number) => {
    const target = rovingTarget(event.key, index, enabled);
    if (target === null) return;
    event.preventDefault();
    refs.current[target]?.focus();
    onChange(tabs[target].value);
  };
  return (
    <div className="tab-bar border-subtle">
      <div role="tablist" aria-label={label} className="tab-bar-list">
        {tabs.map((tab, index) => (
          <button
            key={tab.value}
            ref={(element) => {
              refs.current[index] = element;
            }}
            type="button"
            role="tab"
            className="tab-bar-tab text-13"
            aria-selected={tab.value === value}
            aria-disabled={tab.disabledReason ? true : undefined}
            title={tab.disabledReason}
            tabIndex={index === focusIndex ? 0 : -1}
            onKeyDown={(event) => onKeyDown(event, index)}
            onClick={() => {
              if (!tab.disabledReason && tab.value !== value) onChange(tab.value);
            }}
          >
            {tab.icon}
            {tab.label}
            {tab.activity && (
              <span className="tab-bar-dot">
                <span className="sr-only">{tab.activity}</span>
              </span>
            )}
          </button>
        ))}
      </div>
      {end}
    </div>
  );
}
