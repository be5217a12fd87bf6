// The card form: title, description, labels, list (when creating) and members. Used to edit a
// card and to create one by hand.
import { useEffect, useId, useRef, useState, type FormEvent } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { invokeCommand } from "../base/adapter";
import { Button } from "../base/dialogs/Button";
import { translate } from "../base/translate";
import { labelChipClass, labelText } from "./board_model";
import type { CardFormValues, WriteResult } from "./card_sheet_actions";
import { handleTrelloError } from "./connection_actions";
import type { CardWriteError } from "./trello_state";
import type { BoardLabel, TrelloList, TrelloMember } from "./trello_types";
import { labelErrorText, trelloErrorCode } from "./trello_errors";
import { TrelloReconnectNotice } from "./TrelloReconnectNotice";

export interface CardFormProps {
  boardId: string;
  lists: TrelloList[] | null;
  members: TrelloMember[];
  initial: CardFormValues;
  submitText: string;
  submittingText: string;
  errorText: (error: CardWriteError) => string;
  onSubmit: (values: CardFormValues) => Promise<WriteResult<unknown>>;
  onCancel: () => void;
}

type LabelRead = { status: "loading" } | { status: "ok"; items: BoardLabel[] } | { status: "error"; text: string };

export function CardForm({ boardId, lists, members, initial, submitText, submittingText, errorText, onSubmit, onCancel }: CardFormProps) {
  const ids = { name: useId(), desc: useId(), list: useId() };
  const [values, setValues] = useState(initial);
  const [labels, setLabels] = useState<LabelRead>({ status: "loading" });
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<CardWriteError | null>(null);
  const nameField = useRef<HTMLInputElement>(null);
  const alive = useRef(true);

  const readLabels = async () => {
    setLabels({ status: "loading" });
    try {
      const items = (await invokeCommand<BoardLabel[] | null>("trello_board_labels", { boardId })) ?? [];
      if (alive.current) setLabels({ status: "ok", items });
    } catch (failure) {
      if (trelloErrorCode(failure) === "invalid_token") handleTrelloError(failure);
      if (alive.current) setLabels({ status: "error", text: labelErrorText(failure) });
    }
  };
  useEffect(() => {
    alive.current = true;
    nameField.current?.focus();
    void readLabels();
    return () => {
      alive.current = false;
    };
  }, [boardId]);

  const toggle = (field: "labelIds" | "memberIds", id: string) =>
    setValues((current) => ({
      ...current,
      [field]: current[field].includes(id) ? current[field].filter((item) => item !== id) : [...current[field], id],
    }));
  const blocked = values.name.trim() === "" || (lists !== null && values.listId === "") || submitting;
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (blocked) return;
    const labelIds = labels.status === "ok" ? values.labelIds.filter((id) => labels.items.some((label) => label.id === id)) : values.labelIds;
    setSubmitting(true);
    setError(null);
    const result = await onSubmit({ ...values, labelIds });
    if (!alive.current) return;
    setSubmitting(false);
    if (!result.ok) setError(result.error);
  };

  return (
    <form className="trello-card-form" onSubmit={submit} data-testid="trello-card-form">
      <fieldset disabled={submitting} className="trello-fieldset">
        <label htmlFor={ids.name} className="text-12 font-medium">
          {translate("trello.newCard.field.name")}
        </label>
        <FieldBlock>
          <input
            ref={nameField}
            id={ids.name}
            className="trello-input"
            required
            placeholder={translate("trello.newCard.manual.namePlaceholder")}
            value={values.name}
            onChange={(event) => setValues({ ...values, name: event.target.value })}
          />
        </FieldBlock>
        <label htmlFor={ids.desc} className="text-12 font-medium">
          {translate("trello.newCard.field.desc")}
        </label>
        <FieldBlock>
          <textarea
            id={ids.desc}
            rows={10}
            className="trello-input"
            placeholder={translate("trello.newCard.manual.descPlaceholder")}
            value={values.desc}
            onChange={(event) => setValues({ ...values, desc: event.target.value })}
          />
        </FieldBlock>
        <div role="group" aria-label={translate("trello.newCard.field.labels")} className="trello-form-group">
          <span className="text-12 font-medium">{translate("trello.newCard.field.labels")}</span>
          {labels.status === "loading" && <p className="text-12 text-3">{translate("trello.newCard.labels.loading")}</p>}
          {labels.status === "error" && (
            <p className="text-12 text-warning-fg" role="alert">
              {labels.text}{" "}
              <Button variant="ghost" onClick={() => void readLabels()}>
                {translate("trello.newCard.labels.retry")}
              </Button>
            </p>
          )}
          {labels.status === "ok" && labels.items.length === 0 && <p className="text-12 text-3">{translate("trello.newCard.manual.noLabels")}</p>}
          {labels.status === "ok" && labels.items.length > 0 && (
            <div className="trello-toggles">
              {labels.items.map((label) => (
                <button
                  key={label.id}
                  type="button"
                  aria-pressed={values.labelIds.includes(label.id)}
                  className={`trello-label trello-toggle rounded-full text-11 ${labelChipClass(label.color)}`}
                  onClick={() => toggle("labelIds", label.id)}
                >
                  {values.labelIds.includes(label.id) ? "✓ " : ""}
                  {labelText(label)}
                </button>
              ))}
            </div>
          )}
        </div>
        {lists !== null && (
          <>
            <label htmlFor={ids.list} className="text-12 font-medium">
              {translate("trello.newCard.manual.list")}
            </label>
            <select id={ids.list} className="trello-input" value={values.listId} onChange={(event) => setValues({ ...values, listId: event.target.value })}>
              {lists.map((list) => (
                <option key={list.id} value={list.id}>
                  {list.name}
                </option>
              ))}
            </select>
          </>
        )}
        <div role="group" aria-label={translate("trello.card.form.members")} className="trello-form-group">
          <span className="text-12 font-medium">{translate("trello.card.form.members")}</span>
          {members.length === 0 ? (
            <p className="text-12 text-3">{translate("trello.card.form.noMembers")}</p>
          ) : (
            <div className="trello-toggles">
              {members.map((member) => {
                const chosen = values.memberIds.includes(member.id);
                return (
                  <button key={member.id} type="button" aria-pressed={chosen} className="trello-toggle text-12" onClick={() => toggle("memberIds", member.id)}>
                    <span className="trello-avatar rounded-full" aria-hidden="true">
                      {chosen ? "✓" : member.initials}
                    </span>
                    {member.fullName}
                  </button>
                );
              })}
            </div>
          )}
        </div>
      </fieldset>
      {error && (
        <>
          <p role="alert" className="text-12 text-danger-fg" data-testid="trello-write-error">
            {errorText(error)}
          </p>
          {error.cause === "write_permission_required" && <TrelloReconnectNotice />}
        </>
      )}
      <div className="trello-form-actions">
        <Button type="submit" variant="primary" disabled={blocked}>
          {submitting ? submittingText : submitText}
        </Button>
        <Button onClick={onCancel}>{translate("trello.newCard.manual.cancel")}</Button>
      </div>
    </form>
  );
}
