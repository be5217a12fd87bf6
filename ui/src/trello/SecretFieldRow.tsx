// A labelled password field with its submit button (and any further buttons after it), for the
// Trello key and token: never autocompleted or spell-checked, held only by the form that owns it.
import { useId, type ReactNode } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { Button } from "../base/dialogs/Button";

export function SecretFieldRow(props: {
  label: string;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  submitLabel: string;
  busy: boolean;
  children?: ReactNode;
}) {
  const fieldId = useId();
  return (
    <>
      <label htmlFor={fieldId} className="text-12 font-medium">
        {props.label}
      </label>
      <div className="trello-inline-form">
        <FieldBlock className="trello-inline-field">
          <input
            id={fieldId}
            type="password"
            className="trello-input"
            autoComplete="off"
            spellCheck={false}
            placeholder={props.placeholder}
            value={props.value}
            onChange={(event) => props.onChange(event.target.value)}
          />
        </FieldBlock>
        <Button type="submit" variant="primary" disabled={props.value.trim() === "" || props.busy}>
          {props.submitLabel}
        </Button>
        {props.children}
      </div>
    </>
  );
}
