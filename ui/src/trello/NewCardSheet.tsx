// Creating a card by hand from the toolbar, in the side panel.
import { translate } from "../base/translate";
import { formMembers, sortedLists } from "./board_model";
import { openCardSheet } from "./card_sheet";
import { createCardManually } from "./card_sheet_actions";
import { CardForm } from "./CardForm";
import { SidePanel } from "./SidePanel";
import type { BoardView } from "./trello_types";
import { createErrorText } from "./trello_errors";

export function NewCardSheet({ boardId, board, onClose }: { boardId: string; board: BoardView; onClose: () => void }) {
  const lists = sortedLists(board);
  return (
    <SidePanel label={translate("trello.newCard.manual.title")} testId="trello-new-card-sheet" onEscape={onClose} onOverlay={onClose}>
      <header className="trello-sheet-header">
        <h3 className="text-15 font-semibold text-strong">{translate("trello.newCard.manual.title")}</h3>
        <button type="button" className="btn btn-ghost" aria-label={translate("trello.newCard.manual.close")} onClick={onClose}>
          ✕
        </button>
      </header>
      <CardForm
        boardId={boardId}
        lists={lists}
        members={formMembers(board)}
        initial={{ name: "", desc: "", labelIds: [], memberIds: [], listId: lists[0]?.id ?? "" }}
        submitText={translate("trello.newCard.manual.submit")}
        submittingText={translate("trello.newCard.creating")}
        errorText={createErrorText}
        onSubmit={async (values) => {
          const result = await createCardManually(boardId, values);
          if (result.ok) {
            onClose();
            void openCardSheet(result.value.card.cardId);
          }
          return result;
        }}
        onCancel={onClose}
      />
    </SidePanel>
  );
}
