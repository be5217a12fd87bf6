// The board view's toolbar: board picker, sync status, search and filters, board actions.
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { Button } from "../base/dialogs/Button";
import { openSettings } from "../base/navigation";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";
import {
  clearLabelFilter,
  clearMemberFilter,
  openInTrello,
  refreshTrelloBoard,
  selectBoard,
  setTrelloQuery,
  toggleLabelFilter,
  toggleMemberFilter,
} from "./board_actions";
import { boardLabels, boardMembers, labelKey, syncStatus } from "./board_model";
import { disconnectTrello } from "./connection_actions";
import { LabelChip } from "./LabelChip";
import { MenuButton, type MenuItem } from "./MenuButton";
import { startNewCardFlow } from "./new_card_actions";
import { setAutomation } from "./trello_store";

function SyncStatus() {
  const syncError = useUiState((state) => state.trello.syncError);
  const lastSyncedAt = useUiState((state) => state.trello.lastSyncedAt);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    setNow(Date.now());
    const timer = window.setInterval(() => setNow(Date.now()), 60_000);
    return () => window.clearInterval(timer);
  }, [lastSyncedAt, syncError]);
  const status = syncStatus(syncError, lastSyncedAt, now);
  return (
    <span className="trello-sync text-11 text-2" data-testid="trello-sync" data-tone={status.tone}>
      <span className={`status-dot tone-${status.tone}`} aria-hidden="true" />
      {status.text}
    </span>
  );
}

export function busySelector(state: ReturnType<typeof uiStore.getState>): boolean {
  const trello = state.trello;
  return trello.loadingBoards || trello.loadingBoard || trello.planning.length > 0;
}

export function BoardToolbar({ project, leading, trailing, onNewCardManual }: { project: string; leading?: ReactNode; trailing?: ReactNode; onNewCardManual: () => void }) {
  const boards = useUiState((state) => state.trello.boards);
  const selectedBoardId = useUiState((state) => state.trello.selectedBoardId);
  const board = useUiState((state) => state.trello.board);
  const loadingBoards = useUiState((state) => state.trello.loadingBoards);
  const loadingBoard = useUiState((state) => state.trello.loadingBoard);
  const filters = useUiState((state) => state.trello.filters);
  const busy = useUiState(busySelector);
  const selected = boards.find((candidate) => candidate.id === selectedBoardId) ?? null;
  // Worked out once per board read, not on every keystroke of the search.
  const labels = useMemo(() => (board ? boardLabels(board) : []), [board]);
  const members = useMemo(() => (board ? boardMembers(board) : []), [board]);
  const flowOpen = useUiState((state) => state.trelloAutomation.flowOpen);
  const newCardDisabled = loadingBoard || !board;

  const labelItems: MenuItem[] = labels.map((label) => ({
    id: labelKey(label),
    label: <LabelChip label={label} />,
    checked: filters.labelKeys.includes(labelKey(label)),
    onSelect: () => toggleLabelFilter(labelKey(label)),
  }));
  if (filters.labelKeys.length > 0) labelItems.push({ id: "clear", label: <>{translate("trello.filter.clear")}</>, onSelect: clearLabelFilter });
  const memberItems: MenuItem[] = members.map((member) => ({
    id: member.id,
    label: <>{member.fullName}</>,
    checked: filters.memberIds.includes(member.id),
    onSelect: () => toggleMemberFilter(member.id),
  }));
  if (filters.memberIds.length > 0) memberItems.push({ id: "clear", label: <>{translate("trello.filter.clear")}</>, onSelect: clearMemberFilter });

  return (
    <div role="toolbar" aria-label={translate("trello.toolbar.label")} className="trello-toolbar">
      <MenuButton
        testId="trello-board-picker"
        disabled={loadingBoards}
        label={selected ? translate("trello.board.pick.label", { name: selected.name }) : translate("trello.board.placeholder")}
        items={boards.map((item) => ({
          id: item.id,
          label: <>{item.name}</>,
          checked: item.id === selectedBoardId,
          onSelect: () => {
            if (item.id !== selectedBoardId) void selectBoard(project, item.id);
          },
        }))}
        ariaLabel={selected ? translate("trello.board.pick.label", { name: selected.name }) : translate("trello.board.list")}
      />
      {selectedBoardId && (
        <>
          <SyncStatus />
          <Button variant="ghost" disabled={busy} data-testid="trello-refresh" onClick={() => void refreshTrelloBoard()}>
            {translate("trello.refresh")}
          </Button>
        </>
      )}
      {leading}
      <FieldBlock>
        <input
          type="search"
          className="trello-input trello-search"
          aria-label={translate("trello.search.label")}
          placeholder={translate("trello.search.placeholder")}
          value={filters.query}
          onChange={(event) => setTrelloQuery(event.target.value)}
        />
      </FieldBlock>
      {board && (
        <>
          <MenuButton
            keepOpen
            testId="trello-filter-labels"
            label={filters.labelKeys.length > 0 ? translate("trello.filter.labels.count", { n: filters.labelKeys.length }) : translate("trello.filter.labels")}
            items={labelItems}
            empty={translate("trello.filter.empty")}
          />
          <MenuButton
            keepOpen
            testId="trello-filter-members"
            label={filters.memberIds.length > 0 ? translate("trello.filter.members.count", { n: filters.memberIds.length }) : translate("trello.filter.members")}
            items={memberItems}
            empty={translate("trello.filter.empty")}
          />
        </>
      )}
      <span className="trello-toolbar-spacer" />
      {selected && (
        <>
          <Button onClick={() => void openInTrello(selected.url)}>{translate("trello.open")}</Button>
          <Button
            data-testid="trello-flow-toggle"
            aria-pressed={flowOpen}
            onClick={() => setAutomation((current) => ({ flowOpen: !current.flowOpen }))}
          >
            {translate("trello.flow.open")}
          </Button>
          <span className="trello-split">
            <Button variant="primary" disabled={newCardDisabled} data-testid="trello-new-card" onClick={() => startNewCardFlow(project)}>
              {translate("trello.newCard.button")}
            </Button>
            <MenuButton
              testId="trello-new-card-more"
              ariaLabel={translate("trello.newCard.more")}
              disabled={newCardDisabled}
              label="▾"
              items={[
                { id: "ai", label: <>{translate("trello.newCard.withAi")}</>, onSelect: () => startNewCardFlow(project) },
                { id: "manual", label: <>{translate("trello.newCard.manual")}</>, onSelect: onNewCardManual },
              ]}
            />
          </span>
        </>
      )}
      {trailing}
      <MenuButton
        testId="trello-more"
        ariaLabel={translate("trello.more")}
        label="⋯"
        items={[
          { id: "disconnect", label: <>{translate("trello.disconnect")}</>, onSelect: () => void disconnectTrello() },
          { id: "settings", label: <>{translate("trello.more.settings")}</>, onSelect: () => openSettings("integrations") },
          { id: "refresh", label: <>{translate("trello.refresh")}</>, disabled: busy, onSelect: () => void refreshTrelloBoard() },
        ]}
      />
    </div>
  );
}
