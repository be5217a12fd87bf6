// The status bar's Trello items: the project's active card and the loaded board's summary.
import { showHome } from "../base/navigation";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { clearActiveCard } from "./automation_actions";
import { boardSummary } from "./board_model";

export function ActiveCardChip() {
  const project = useUiState((state) => state.project.current?.path ?? null);
  const card = useUiState((state) => state.trelloAutomation.activeCard);
  const savedBoardId = useUiState((state) => state.trelloAutomation.savedBoardId);
  if (!project || !card) return null;
  const status = translate("trello.activeCard.status", { name: card.name });
  return (
    <span role="group" aria-label={translate("trello.activeCard.label")} className="statusbar-trello" data-testid="status-trello">
      <span className="statusbar-trello-name" title={status}>
        {status}
      </span>
      {savedBoardId !== null && savedBoardId !== card.boardId && <span className="text-warning-fg">{translate("trello.activeCard.otherBoard")}</span>}
      <button type="button" className="statusbar-link" onClick={() => showHome("board")}>
        {translate("trello.activeCard.switch")}
      </button>
      <button type="button" className="statusbar-link" onClick={() => void clearActiveCard(project)}>
        {translate("trello.activeCard.end")}
      </button>
    </span>
  );
}

export function BoardSummaryChip() {
  const board = useUiState((state) => state.trello.board);
  if (!board) return null;
  return (
    <span className="statusbar-trello-board" data-testid="status-trello-board">
      {boardSummary(board)}
    </span>
  );
}
