// One card of a column: labels, name, badges, due date, attachments and members.
import { memo, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { translate } from "../base/translate";
import { shownLabels } from "./board_model";
import { LabelChip } from "./LabelChip";
import type { TrelloCard } from "./trello_types";

export interface CardFeature {
  status: ReactNode;
  nextAction?: string;
}

function dueText(due: string): string {
  const date = new Date(due);
  return Number.isNaN(date.getTime()) ? due : date.toLocaleDateString("pt-BR");
}

export interface CardTileProps {
  card: TrelloCard;
  active: boolean;
  open: boolean;
  dragged: boolean;
  moving: boolean;
  feature: CardFeature | null;
  hintId: string;
  onOpen: (card: TrelloCard) => void;
  onPointerDown: (card: TrelloCard, event: PointerEvent<HTMLButtonElement>) => void;
  onKeyDown: (card: TrelloCard, event: KeyboardEvent<HTMLButtonElement>) => void;
}

/** Redrawn only when its own values change: the handlers are stable and take the card. */
export const CardTile = memo(function CardTile({ card, active, open, dragged, moving, feature, hintId, onOpen, onPointerDown, onKeyDown }: CardTileProps) {
  const labels = shownLabels(card.labels);
  const due = card.due ? dueText(card.due) : "";
  const classes = ["trello-card", "bg-kanban-card", "rounded-md", open && "is-open", dragged && "is-dragged", moving && "animate-pulse"]
    .filter(Boolean)
    .join(" ");
  return (
    <button
      type="button"
      className={classes}
      data-testid="trello-card"
      data-card-id={card.id}
      aria-describedby={hintId}
      aria-keyshortcuts="Alt+ArrowUp Alt+ArrowDown Alt+ArrowLeft Alt+ArrowRight"
      onClick={() => onOpen(card)}
      onPointerDown={(event) => onPointerDown(card, event)}
      onKeyDown={(event) => onKeyDown(card, event)}
    >
      {labels.length > 0 && (
        <span className="trello-card-labels">
          {labels.map((label, index) => (
            <LabelChip key={`${label.name}|${label.color}|${index}`} label={label} />
          ))}
        </span>
      )}
      <span className="trello-card-name text-13">{card.name}</span>
      {(active || feature) && (
        <span className="trello-card-badges">
          {active && <span className="status-pill rounded-full text-11" data-tone="accent">{translate("trello.card.active")}</span>}
          {feature && <span className="trello-card-feature text-11">{feature.status}</span>}
          {feature?.nextAction && <span className="text-11 text-3">{translate("trello.card.nextAction", { action: feature.nextAction })}</span>}
        </span>
      )}
      {(due || card.attachmentCount > 0 || card.members.length > 0) && (
        <span className="trello-card-meta text-11 text-3">
          {due && <span title={translate("trello.card.due", { date: due })}>◷ {due}</span>}
          {card.attachmentCount > 0 && <span>{translate("trello.card.attachments", { n: card.attachmentCount })}</span>}
          <span className="trello-card-members">
            {card.members.map((member) => (
              <span key={member.id} className="trello-avatar rounded-full" title={member.fullName}>
                {member.initials || "?"}
              </span>
            ))}
          </span>
        </span>
      )}
    </button>
  );
});
