// The card sheet: a card's labels, name, list, members and actions, its description, checklists
// and attachments, and its comments; and the same panel as the form that edits the card.
// Every text from Trello is shown as text; the description goes through the Markdown renderer,
// which keeps raw HTML as text and makes links only of http(s) addresses.
import { useEffect, useRef, useState } from "react";
import { MarkdownView } from "../conversations";
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { currentDoneListId, finishCard, openInTrello, planCard, workOnBoardCard } from "./board_actions";
import { columnColour, formMembers, shownLabels, sortedLists } from "./board_model";
import { closeCardSheet } from "./card_sheet";
import { saveCardEdits } from "./card_sheet_actions";
import { CardForm } from "./CardForm";
import { LabelChip } from "./LabelChip";
import { relativeTime } from "./relative_time";
import { SidePanel } from "./SidePanel";
import type { BoardView, CardDetail, TrelloCard } from "./trello_types";
import { boardErrorText, commentsErrorText, editErrorText } from "./trello_errors";
import { setAutomation } from "./trello_store";

function DescriptionTab({ detail }: { detail: CardDetail }) {
  const checklists = detail.checklists.filter((list) => list.items.length > 0 || /\S/.test(list.name));
  if (detail.desc.trim() === "" && checklists.length === 0 && detail.attachments.length === 0) {
    return <p className="text-12 text-3">{translate("trello.sheet.description.empty")}</p>;
  }
  return (
    <div className="trello-sheet-sections">
      {detail.desc.trim() !== "" && (
        <section>
          <h4 className="text-11 text-3 font-semibold">{translate("trello.sheet.description")}</h4>
          <div className="trello-markdown text-13" data-testid="trello-card-description">
            <MarkdownView text={detail.desc} />
          </div>
        </section>
      )}
      {checklists.length > 0 && (
        <section>
          <h4 className="text-11 text-3 font-semibold">{translate("trello.sheet.checklist")}</h4>
          {checklists.map((list, index) => (
            <div key={index} className="trello-checklist">
              {/\S/.test(list.name) && <p className="text-12 font-medium">{list.name}</p>}
              <ul>
                {list.items.map((item, at) => (
                  <li key={at} className={`text-12 ${item.complete ? "is-done" : ""}`}>
                    <span aria-hidden="true">{item.complete ? "☑ " : "☐ "}</span>
                    <span className="sr-only">{translate(item.complete ? "trello.sheet.item.done" : "trello.sheet.item.pending")} </span>
                    {item.complete ? <s>{item.name}</s> : item.name}
                  </li>
                ))}
              </ul>
            </div>
          ))}
        </section>
      )}
      {detail.attachments.length > 0 && (
        <section>
          <h4 className="text-11 text-3 font-semibold">{translate("trello.sheet.attachments")}</h4>
          <ul>
            {detail.attachments.map((attachment, index) => (
              <li key={index} className="text-12">
                {attachment.name}{" "}
                <span className="text-3">
                  {attachment.mimeType ?? translate(attachment.kind === "link" ? "trello.sheet.attachment.link" : "trello.sheet.attachment.file")}
                </span>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}

function ActivityTab({ detail }: { detail: CardDetail }) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), 60_000);
    return () => window.clearInterval(timer);
  }, []);
  if (detail.commentsError) return <p className="text-12 text-warning-fg">{commentsErrorText(detail.commentsError)}</p>;
  if (detail.comments.length === 0) return <p className="text-12 text-3">{translate("trello.sheet.activity.empty")}</p>;
  return (
    <ul className="trello-comments">
      {detail.comments.map((comment, index) => (
        <li key={index} className="trello-comment" data-testid="trello-comment">
          <span className="trello-avatar rounded-full" aria-hidden="true">
            {comment.authorInitials}
          </span>
          <div>
            <p className="text-12">
              <span className="font-medium text-strong">{comment.authorName}</span> <span className="text-3">{relativeTime(comment.date, now)}</span>
            </p>
            <p className="text-12 trello-comment-text">{comment.text}</p>
          </div>
        </li>
      ))}
    </ul>
  );
}

export interface CardSheetProps {
  project: string;
  board: BoardView;
  card: TrelloCard;
  boardId: string;
  boardName: string;
  canFinish?: boolean;
}

export function CardSheet({ project, board, card, boardId, boardName, canFinish = true }: CardSheetProps) {
  const sheet = useUiState((state) => state.trello.sheet);
  const planning = useUiState((state) => state.trello.planning.includes(card.id));
  const moving = useUiState((state) => state.trello.moving.includes(card.id));
  const openError = useUiState((state) => state.trello.openError);
  const error = useUiState((state) => state.trello.error);
  useUiState((state) => state.trello.doneList);
  const [tab, setTab] = useState<"description" | "activity">("description");
  const [editing, setEditing] = useState(false);
  const heading = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    setTab("description");
    setEditing(false);
    heading.current?.focus();
  }, [card.id]);

  const detail = sheet.status === "ok" ? sheet.data : null;
  const lists = sortedLists(board);
  const listIndex = lists.findIndex((list) => list.id === card.idList);
  const list = lists[listIndex];
  const labels = shownLabels(detail ? detail.labels : card.labels);
  const doneListId = currentDoneListId();
  const finishReason =
    doneListId === null ? translate("trello.card.finish.noDoneList") : card.idList === doneListId ? translate("trello.card.finish.alreadyDone") : null;
  const url = detail?.url || card.url;

  if (editing && detail) {
    return (
      <SidePanel label={translate("trello.card.edit.title")} testId="trello-card-sheet" onEscape={() => setEditing(false)} onOverlay={closeCardSheet}>
        <header className="trello-sheet-header">
          <div>
            <h3 className="text-15 font-semibold text-strong">{translate("trello.card.edit.title")}</h3>
            <p className="text-12 text-3">{card.name}</p>
          </div>
          <button type="button" className="btn btn-ghost" aria-label={translate("trello.card.edit.close")} onClick={() => setEditing(false)}>
            ✕
          </button>
        </header>
        <CardForm
          boardId={boardId}
          lists={null}
          members={formMembers(board)}
          initial={{
            name: detail.name,
            desc: detail.desc,
            labelIds: detail.labelIds ?? [],
            memberIds: detail.memberIds ?? card.members.map((member) => member.id),
            listId: card.idList,
          }}
          submitText={translate("trello.card.edit.save")}
          submittingText={translate("trello.card.edit.saving")}
          errorText={editErrorText}
          onSubmit={async (values) => {
            const result = await saveCardEdits(boardId, card.id, values);
            if (result.ok) setEditing(false);
            return result;
          }}
          onCancel={() => setEditing(false)}
        />
      </SidePanel>
    );
  }

  const plan = async () => {
    const planned = await planCard(project, card, boardName, list?.name ?? "", boardId);
    if (planned) closeCardSheet();
  };
  const configureDone = () => {
    closeCardSheet();
    setAutomation({ flowOpen: true });
    requestAnimationFrame(() => document.querySelector<HTMLElement>('[data-testid="trello-done-select"]')?.focus());
  };

  return (
    <SidePanel label={card.name} testId="trello-card-sheet" onEscape={closeCardSheet} onOverlay={closeCardSheet}>
      <header className="trello-sheet-header">
        <div className="trello-sheet-title">
          {labels.length > 0 && (
            <span className="trello-card-labels">
              {labels.map((label, index) => (
                <LabelChip key={index} label={label} />
              ))}
            </span>
          )}
          <h3 ref={heading} tabIndex={-1} className="text-15 font-semibold text-strong">
            {detail?.name ?? card.name}
          </h3>
          <p className="text-12 text-2">
            {list && <span className={`trello-column-dot rounded-full ${columnColour(listIndex)}`} aria-hidden="true" />} {list?.name}
            {card.members.map((member) => (
              <span key={member.id} className="trello-sheet-member">
                <span className="trello-avatar rounded-full" aria-hidden="true">
                  {member.initials}
                </span>
                {member.fullName}
              </span>
            ))}
          </p>
        </div>
        <button type="button" className="btn btn-ghost" aria-label={translate("trello.sheet.close")} onClick={closeCardSheet}>
          ✕
        </button>
      </header>
      <div className="trello-sheet-actions">
        <Button variant="primary" aria-busy={planning || undefined} disabled={planning} onClick={() => void plan()}>
          {translate("trello.card.plan")}
        </Button>
        <Button onClick={() => void workOnBoardCard(project, card)}>{translate("trello.card.work")}</Button>
        {canFinish && (
          <Button reason={finishReason} aria-busy={moving || undefined} disabled={moving} onClick={() => void finishCard(card.id)}>
            {translate("trello.card.finish")}
          </Button>
        )}
        <Button reason={detail ? null : translate("trello.card.edit.waitDetail")} onClick={() => setEditing(true)}>
          {translate("trello.card.edit")}
        </Button>
        <Button aria-label={translate("trello.open.card.label")} onClick={() => void openInTrello(url)}>
          {translate("trello.open")}
        </Button>
      </div>
      {doneListId === null && (
        <p className="text-12 text-3 trello-sheet-note">
          {translate("trello.card.finish.noDoneList")}{" "}
          <Button variant="ghost" onClick={configureDone}>
            {translate("trello.done.configure")}
          </Button>
        </p>
      )}
      {(openError || error) && (
        <p role="alert" className="text-12 text-danger-fg">
          {openError ?? boardErrorText(error!)}
        </p>
      )}
      <div role="tablist" aria-label={translate("trello.sheet.tabs")} className="trello-tabs">
        <button type="button" role="tab" aria-selected={tab === "description"} className="trello-tab text-12" onClick={() => setTab("description")}>
          {translate("trello.sheet.tab.description")}
        </button>
        <button type="button" role="tab" aria-selected={tab === "activity"} className="trello-tab text-12" onClick={() => setTab("activity")}>
          {detail && !detail.commentsError
            ? translate("trello.sheet.tab.activity.count", { n: detail.comments.length })
            : translate("trello.sheet.tab.activity")}
        </button>
      </div>
      <div role="tabpanel" className="trello-sheet-body">
        {sheet.status === "loading" && (
          <div className="trello-skeleton" aria-busy="true">
            <span className="sr-only">{translate("trello.sheet.loading")}</span>
          </div>
        )}
        {sheet.status === "error" && sheet.error && <p className="text-12 text-warning-fg">{boardErrorText(sheet.error)}</p>}
        {detail && (tab === "description" ? <DescriptionTab detail={detail} /> : <ActivityTab detail={detail} />)}
      </div>
    </SidePanel>
  );
}
