// The inline name field of a new item or a rename: checked on submit, Enter submits, Escape
// cancels, leaving submits (an invalid name then cancels silently).
import { useEffect, useRef, useState } from "react";
import { translate } from "../base/translate";
import { nameFault } from "./name_check";

export interface NameFieldProps {
  initial: string;
  /** The other names of the folder (the renamed item's own name left out). */
  siblings: readonly string[];
  depth: number;
  /** For a file rename, the part before the last dot is selected. */
  selectStem: boolean;
  onSubmit: (name: string) => Promise<boolean>;
  onCancel: () => void;
}

export function NameField({ initial, siblings, depth, selectStem, onSubmit, onCancel }: NameFieldProps) {
  const [value, setValue] = useState(initial);
  const [error, setError] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const busy = useRef(false);
  const done = useRef(false);

  useEffect(() => {
    const field = input.current!;
    field.focus();
    const dot = initial.lastIndexOf(".");
    if (selectStem && dot > 0) field.setSelectionRange(0, dot);
    else field.select();
    // Placed once, when the field opens.
  }, []);

  const submit = async (leaving: boolean) => {
    if (busy.current || done.current) return;
    const name = value.trim();
    const fault = nameFault(name, siblings);
    if (fault) {
      if (leaving) {
        done.current = true;
        onCancel();
      } else {
        setError(translate(`files.name.error.${fault}`));
      }
      return;
    }
    busy.current = true;
    const ok = await onSubmit(name);
    busy.current = false;
    if (ok) done.current = true;
  };

  return (
    <div className="tree-name-field" data-inline-name="" style={{ paddingLeft: depth * 12 + 4 }}>
      <input
        ref={input}
        className="tree-name-input text-12.5"
        aria-label={translate("files.name.label")}
        aria-invalid={error !== null || undefined}
        spellCheck={false}
        value={value}
        onChange={(event) => {
          setValue(event.target.value);
          setError(null);
        }}
        onKeyDown={(event) => {
          event.stopPropagation();
          if (event.key === "Enter") {
            event.preventDefault();
            void submit(false);
          } else if (event.key === "Escape") {
            event.preventDefault();
            done.current = true;
            onCancel();
          }
        }}
        onBlur={() => void submit(true)}
      />
      {error && (
        <p className="tree-name-error text-11.5 text-danger-fg" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
