// Small controls shared by the settings sections: a section header, a labelled row, a switch and
// a radio group that moves with the arrow keys.
import { useRef, type KeyboardEvent, type ReactNode } from "react";

export function SectionHeader({ title, subtitle, action }: { title: string; subtitle?: string; action?: ReactNode }) {
  return (
    <header className="settings-section-header">
      <div>
        <h2 className="text-14 font-semibold text-strong">{title}</h2>
        {subtitle && <p className="text-12 text-2">{subtitle}</p>}
      </div>
      {action}
    </header>
  );
}

export function SettingRow({ label, hint, children, testId }: { label: string; hint?: string; children: ReactNode; testId?: string }) {
  return (
    <div className="settings-row border-subtle" data-testid={testId}>
      <div className="settings-row-text">
        <div className="text-13 font-medium text-strong">{label}</div>
        {hint && <div className="text-12 text-3">{hint}</div>}
      </div>
      <div className="settings-row-control">{children}</div>
    </div>
  );
}

export function Switch({
  label,
  checked,
  onChange,
  reason,
  testId,
}: {
  label: string;
  checked: boolean;
  onChange: () => void;
  reason?: string | null;
  testId?: string;
}) {
  return (
    <button
      type="button"
      role="switch"
      className="settings-switch"
      aria-checked={checked}
      aria-label={label}
      aria-disabled={reason ? true : undefined}
      title={reason ?? undefined}
      data-testid={testId}
      onClick={() => {
        if (!reason) onChange();
      }}
    >
      <span className="settings-switch-knob" aria-hidden="true" />
    </button>
  );
}

export interface RadioOption {
  value: string;
  label: string;
}

export function RadioGroup({
  label,
  options,
  value,
  onChange,
  testId,
}: {
  label: string;
  options: readonly RadioOption[];
  value: string | null;
  onChange: (value: string) => void;
  testId?: string;
}) {
  const refs = useRef<Array<HTMLButtonElement | null>>([]);
  const choose = (index: number) => {
    const option = options[(index + options.length) % options.length];
    onChange(option.value);
    refs.current[(index + options.length) % options.length]?.focus();
  };
  const current = Math.max(0, options.findIndex((option) => option.value === value));
  const onKeyDown = (event: KeyboardEvent) => {
    const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    choose(current + step);
  };
  return (
    <div role="radiogroup" aria-label={label} className="settings-radio" data-testid={testId} onKeyDown={onKeyDown}>
      {options.map((option, index) => (
        <button
          key={option.value}
          ref={(element) => {
            refs.current[index] = element;
          }}
          type="button"
          role="radio"
          aria-checked={option.value === value}
          tabIndex={index === current ? 0 : -1}
          className="settings-radio-option text-12"
          data-value={option.value}
          onClick={() => choose(index)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}
