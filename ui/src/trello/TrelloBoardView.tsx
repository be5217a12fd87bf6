// The Trello board of a project window: connection panels while not connected, then the toolbar,
// notices, the automation editor and the board's columns, with the card sheet over them.
import { useEffect, useState, type ReactNode } from "react";
import { Button } from "../base/dialogs/Button";
import { openSettings } from "../base/navigation";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { currentDoneListId, loadTrelloView } from "./board_actions";
import { BoardColumns } from "./BoardColumns";
import { BoardToolbar, busySelector } from "./BoardToolbar";
import { CardSheet } from "./CardSheet";
import type { CardFeature } from "./CardTile";
import { authorizeTrello } from "./connection_actions";
import { FlowEditor } from "./FlowEditor";
import { NewCardSheet } from "./NewCardSheet";
import { sortedLists } from "./board_model";
import { boardErrorText } from "./trello_errors";
import { emptySheet } from "./trello_state";
import { setAutomation, setTrello } from "./trello_store";
import { TokenForm } from "./TokenForm";
import { TrelloReconnectNotice } from "./TrelloReconnectNotice";

export interface TrelloBoardViewProps {
  disconnected?: ReactNode;
  cardFeature?: (cardId: string) => CardFeature | null | undefined;
  toolbarLeading?: ReactNode;
  toolbarTrailing?: ReactNode;
}

function BoardError() {
  const error = useUiState((state) => state.trello.error);
  if (!error) return null;
  return (
    <p role="alert" className="text-12 text-warning-fg trello-board-error" data-testid="trello-board-error">
      {boardErrorText(error)}
    </p>
  );
}

function MoveError() {
  const moveError = useUiState((state) => state.trello.moveError);
  if (!moveError) return null;
  return (
    <div role="alert" className="callout callout-warning trello-move-error" data-testid="trello-move-error">
      <span className="callout-content">{moveError}</span>
      <button type="button" className="btn btn-ghost" aria-label={translate("trello.move.dismiss")} onClick={() => setTrello({ moveError: null })}>
        ✕
      </button>
    </div>
  );
}

function ProgressBar() {
  const connected = useUiState((state) => state.trello.connected);
  const board = useUiState((state) => state.trello.board);
  const busy = useUiState(busySelector);
  const moving = useUiState((state) => state.trello.moving.length > 0);
  const running = connected === true && board !== null && (busy || moving);
  return (
    <div
      className={`trello-progress progress-indeterminate ${running ? "is-running" : ""}`}
      role={running ? "progressbar" : undefined}
      aria-label={running ? translate("trello.sync.progress") : undefined}
      aria-hidden={!running}
    >
      <div className="progress-bar bg-accent" />
    </div>
  );
}

function NotConnectedPanel() {
  const revoked = useUiState((state) => state.trello.revoked);
  const error = useUiState((state) => state.trello.error);
  const tokenInput = useUiState((state) => state.trello.tokenInput);
  return (
    <div className="trello-panel bg-card rounded-md" data-testid="trello-not-connected">
      <p className="text-13">{translate(revoked ? "trello.error.invalidToken" : "trello.state.notConnected")}</p>
      {error && error.kind !== "invalid_token" && error.kind !== "not_connected" && (
        <p role="alert" className="text-12 text-warning-fg">
          {boardErrorText(error)}
        </p>
      )}
      <div>
        <Button variant="primary" onClick={() => void authorizeTrello()}>
          {translate("trello.connect")}
        </Button>
      </div>
      {tokenInput && <TokenForm />}
    </div>
  );
}

function ConnectedView({ project, props }: { project: string; props: TrelloBoardViewProps }) {
  const board = useUiState((state) => state.trello.board);
  const boards = useUiState((state) => state.trello.boards);
  const selectedBoardId = useUiState((state) => state.trello.selectedBoardId);
  const loadingBoard = useUiState((state) => state.trello.loadingBoard);
  const loadingBoards = useUiState((state) => state.trello.loadingBoards);
  const sheetCardId = useUiState((state) => state.trello.sheet.cardId);
  const flowOpen = useUiState((state) => state.trelloAutomation.flowOpen);
  const activeCard = useUiState((state) => state.trelloAutomation.activeCard);
  useUiState((state) => state.trello.doneList);
  const [creating, setCreating] = useState(false);
  const selected = boards.find((item) => item.id === selectedBoardId) ?? null;
  const sheetCard = sheetCardId && board ? board.cards.find((card) => card.id === sheetCardId) : undefined;

  let body: ReactNode;
  if (!board && (loadingBoard || (loadingBoards && !selectedBoardId))) {
    body = (
      <div className="trello-skeleton trello-board-skeleton" aria-busy="true" data-testid="trello-board-loading">
        <span className="text-12 text-3">{translate("trello.loading.board")}</span>
      </div>
    );
  } else if (!selectedBoardId || !board) {
    body = <p className="text-13 text-3 trello-board-empty">{translate("trello.board.empty")}</p>;
  } else {
    body = <BoardColumns board={board} doneListId={currentDoneListId()} activeCardId={activeCard?.cardId ?? null} cardFeature={props.cardFeature} />;
  }
  return (
    <>
      <TrelloReconnectNotice />
      <BoardToolbar
        project={project}
        leading={props.toolbarLeading}
        trailing={props.toolbarTrailing}
        onNewCardManual={() => {
          setTrello((current) => ({ sheet: emptySheet(current.sheet.generation + 1) }));
          setCreating(true);
        }}
      />
      <BoardError />
      <MoveError />
      {flowOpen && selected && board && (
        <FlowEditor boardId={selected.id} boardName={selected.name} lists={sortedLists(board)} onClose={() => setAutomation({ flowOpen: false })} />
      )}
      {body}
      {sheetCard && board && selected && (
        <CardSheet project={project} board={board} card={sheetCard} boardId={selected.id} boardName={selected.name} />
      )}
      {creating && board && selected && <NewCardSheet boardId={selected.id} board={board} onClose={() => setCreating(false)} />}
    </>
  );
}

export function TrelloBoardView(props: TrelloBoardViewProps) {
  const project = useUiState((state) => state.project.current?.path ?? null);
  const connected = useUiState((state) => state.trello.connected);
  const hasApiKey = useUiState((state) => state.trello.hasApiKey);
  const error = useUiState((state) => state.trello.error);
  useEffect(() => {
    if (project) void loadTrelloView(project);
  }, [project]);
  if (!project) return null;

  let content: ReactNode;
  if (props.disconnected && (hasApiKey === false || connected === false)) content = props.disconnected;
  else if (hasApiKey === false) {
    content = (
      <div className="trello-panel bg-card rounded-md" data-testid="trello-no-key">
        <p className="text-13">{translate("trello.error.noApiKey")}</p>
        <div>
          <Button variant="primary" onClick={() => openSettings("integrations")}>
            {translate("trello.openSettings")}
          </Button>
        </div>
      </div>
    );
  } else if (connected === false) content = <NotConnectedPanel />;
  else if (connected === true) content = <ConnectedView project={project} props={props} />;
  else if (error) {
    content = (
      <div className="trello-panel bg-card rounded-md">
        <BoardError />
        <div>
          <Button onClick={() => void loadTrelloView(project)}>{translate("trello.refresh")}</Button>
        </div>
      </div>
    );
  } else content = <div className="trello-skeleton trello-board-skeleton" aria-busy="true" />;

  return (
    <div className="trello-board-view" data-testid="trello-board-view">
      <ProgressBar />
      {content}
    </div>
  );
}
