// The conversation panel's pieces of the new card prepared with the assistant: the mode banner
// above the composer and the editable preview of the proposed card under the conversation.
import { useId } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { BLOCK_REASON_KEYS, matchLabels } from "./card_block";
import { createErrorText } from "./trello_errors";
import {
  createNewCardFromPreview,
  editNewCardPreview,
  leaveNewCardFlow,
  loadNewCardLabels,
  newCardStartReason,
  planNewCard,
  previewEdits,
} from "./new_card_actions";
import { TrelloReconnectNotice } from "./TrelloReconnectNotice";
import type { NewCardFlow } from "./trello_state";

function useFlow(): { project: string | null; flow: NewCardFlow | null } {
  const project = useUiState((state) => state.project.current?.path ?? null);
  const flow = useUiState((state) => (project ? (state.trelloNewCard.byProject[project] ?? null) : null));
  return { project, flow };
}

export function NewCardModeBanner() {
  const { project, flow } = useFlow();
  const reason = useUiState(() => (flow ? newCardStartReason() : null));
  if (!project || !flow || (flow.phase !== "compose" && flow.phase !== "starting")) return null;
  return (
    <section className="trello-new-card-banner" data-testid="trello-new-card-mode" aria-label={translate("trello.newCard.mode")}>
      <header>
        <strong className="text-13 text-strong">{translate("trello.newCard.mode")}</strong>
        <button type="button" className="btn btn-ghost" aria-label={translate("trello.newCard.close")} onClick={() => leaveNewCardFlow(project)}>
          ✕
        </button>
      </header>
      <p className="text-12 text-2">{translate("trello.newCard.intro")}</p>
      <p className="text-12 text-3">{translate("trello.newCard.board", { board: flow.boardName })}</p>
      {reason && <p className="text-12 text-warning-fg">{reason}</p>}
    </section>
  );
}

export function NewCardPreview() {
  const ids = { name: useId(), desc: useId(), list: useId() };
  const { project, flow } = useFlow();
  if (!project || !flow || flow.phase !== "session" || (!flow.preview && !flow.blockError)) return null;
  const { preview, labels, result, creating } = flow;
  const locked = creating || !!result;
  const edit = (change: Parameters<typeof editNewCardPreview>[1]) => editNewCardPreview(project, change);
  const hints = preview && (labels.status === "ok" || labels.status === "error") ? matchLabels(preview.llmLabels, labels.items).hints : [];
  return (
    <section className="trello-new-card-preview" data-testid="trello-new-card-preview" aria-label={translate("trello.newCard.preview.title")}>
      <header>
        <strong className="text-13 text-strong">{translate("trello.newCard.preview.title")}</strong>
      </header>
      {flow.blockError && (
        <p role="alert" className="text-12 text-warning-fg" data-testid="trello-new-card-block-error">
          {translate("trello.newCard.block.invalid", { reason: translate(BLOCK_REASON_KEYS[flow.blockError as keyof typeof BLOCK_REASON_KEYS]) })}
        </p>
      )}
      {preview && (
        <fieldset disabled={locked} className="trello-fieldset">
          <label htmlFor={ids.name} className="text-12 font-medium">
            {translate("trello.newCard.field.name")}
          </label>
          <FieldBlock>
            <input id={ids.name} className="trello-input" value={preview.name} onChange={(event) => edit(previewEdits.name(event.target.value))} />
          </FieldBlock>
          <label htmlFor={ids.desc} className="text-12 font-medium">
            {translate("trello.newCard.field.desc")}
          </label>
          <FieldBlock>
            <textarea id={ids.desc} rows={4} className="trello-input" value={preview.desc} onChange={(event) => edit(previewEdits.desc(event.target.value))} />
          </FieldBlock>
          <span className="text-12 font-medium">{translate("trello.newCard.field.checklist")}</span>
          <ol>
            {preview.checklist.map((item, index) => (
              <li key={index} className="trello-inline-form">
                <FieldBlock className="trello-inline-field">
                  <input
                    className="trello-input"
                    aria-label={translate("trello.newCard.field.checklistItem", { n: index + 1 })}
                    value={item}
                    onChange={(event) => edit(previewEdits.setItem(index, event.target.value))}
                  />
                </FieldBlock>
                <Button variant="ghost" aria-label={translate("trello.newCard.checklist.remove", { n: index + 1 })} onClick={() => edit(previewEdits.removeItem(index))}>
                  ✕
                </Button>
              </li>
            ))}
          </ol>
          <div>
            <Button variant="ghost" onClick={() => edit(previewEdits.addItem())}>
              {translate("trello.newCard.checklist.add")}
            </Button>
          </div>
          <div role="group" aria-label={translate("trello.newCard.field.labels")} className="trello-form-group">
            <span className="text-12 font-medium">{translate("trello.newCard.field.labels")}</span>
            {labels.status === "loading" && <p className="text-12 text-3">{translate("trello.newCard.labels.loading")}</p>}
            {labels.status === "error" && (
              <p className="text-12 text-warning-fg">
                {labels.error}{" "}
                <Button variant="ghost" onClick={() => void loadNewCardLabels(project)}>
                  {translate("trello.newCard.labels.retry")}
                </Button>
              </p>
            )}
            {labels.items.map((label) => (
              <label key={label.id} className="text-12 trello-inline-form">
                <input type="checkbox" checked={preview.selectedLabelIds.includes(label.id)} onChange={() => edit(previewEdits.toggleLabel(label.id))} />
                {label.name.trim() !== "" ? label.name : translate("trello.newCard.label.unnamed", { color: label.color ?? translate("trello.newCard.label.noColor") })}
              </label>
            ))}
            {hints.map((hint) => (
              <p key={hint} className="text-11 text-3">
                {hint} — {translate("trello.newCard.label.hint")}
              </p>
            ))}
          </div>
          <label htmlFor={ids.list} className="text-12 font-medium">
            {translate("trello.newCard.field.list")}
          </label>
          <select id={ids.list} className="trello-input" value={preview.listId} onChange={(event) => edit(previewEdits.list(event.target.value))}>
            {flow.lists.map((list) => (
              <option key={list.id} value={list.id}>
                {list.name}
              </option>
            ))}
          </select>
        </fieldset>
      )}
      {preview && !result && (
        <>
          {flow.createError && (
            <>
              <p role="alert" className="text-12 text-danger-fg">
                {createErrorText(flow.createError)}
              </p>
              {flow.createError.cause === "write_permission_required" && <TrelloReconnectNotice />}
            </>
          )}
          <div className="trello-form-actions">
            <Button variant="primary" disabled={creating || preview.name.trim() === ""} onClick={() => void createNewCardFromPreview(project)}>
              {translate("trello.newCard.create")}
            </Button>
            {creating && <span className="text-12 text-3">{translate("trello.newCard.creating")}</span>}
          </div>
        </>
      )}
      {result && (
        <div className="trello-new-card-result" data-testid="trello-new-card-result">
          <p className="text-13" role="status">
            {translate("trello.newCard.created", { name: result.card.name })}
          </p>
          {result.checklist === "failed" && <p className="text-12 text-warning-fg">{translate("trello.newCard.checklistFailed")}</p>}
          <div className="trello-form-actions">
            <Button onClick={() => void import("./board_actions").then((actions) => actions.openInTrello(result.card.url))}>{translate("trello.newCard.open")}</Button>
            <Button variant="primary" onClick={() => void planNewCard(project)}>
              {translate("trello.newCard.planNow")}
            </Button>
          </div>
        </div>
      )}
    </section>
  );
}
