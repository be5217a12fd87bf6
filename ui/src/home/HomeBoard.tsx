// The Home's board view: the project's Trello board with the Home's own pieces around it (the
// card for a disconnected Trello, the running feature on the active card, the current automation
// in a popover, and full screen).
import { useEffect, useId, useRef, useState } from "react";
import { usePopupPlacement } from "../base/controls/usePopupPlacement";
import { Button } from "../base/dialogs/Button";
import { openSettings, setHomeBoardFullscreen } from "../base/navigation";
import { useUiState } from "../base/store";
import type { StoreState } from "../base/store_state";
import { translate } from "../base/translate";
import { loadFlow, sortedLists } from "../trello";
import { ruleSentence } from "../trello/flow_labels";
import { TrelloBoardView } from "../trello/TrelloBoardView";

function HomeBoardDisconnected() {
  return (
    <section className="home-card" data-testid="home-board-empty">
      <h3 className="text-13 font-semibold text-strong">{translate("home.board.empty.title")}</h3>
      <p className="text-12 text-2">{translate("home.board.empty.body")}</p>
      <div>
        <Button variant="primary" onClick={() => openSettings("integrations")}>
          {translate("trello.connect")}
        </Button>
      </div>
    </section>
  );
}

function AutomationPopover() {
  const popoverId = useId();
  const [open, setOpen] = useState(false);
  const boardId = useUiState((state) => state.trello.selectedBoardId);
  const board = useUiState((state) => state.trello.board);
  const flow = useUiState((state) => state.trelloAutomation.flow);
  const box = useRef<HTMLSpanElement>(null);
  const popover = useRef<HTMLDivElement>(null);
  usePopupPlacement(popover, open);
  useEffect(() => {
    if (open && boardId && flow.boardId !== boardId) void loadFlow(boardId);
  }, [open, boardId]);
  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);
  const loaded = boardId !== null && flow.boardId === boardId && !flow.loading;
  const lists = board ? sortedLists(board) : [];
  return (
    <span ref={box} className="home-board-automation-box">
      <Button
        data-testid="home-board-automation-toggle"
        aria-label={translate("home.board.automation.show")}
        title={translate("home.board.automation.show")}
        aria-expanded={open}
        aria-controls={open ? popoverId : undefined}
        onClick={() => setOpen((value) => !value)}
      >
        ⚡
      </Button>
      {open && (
        <div ref={popover} id={popoverId} role="dialog" aria-label={translate("home.board.automation.title")} className="home-board-automation bg-panel border-strong rounded-md" data-testid="home-board-automation">
          <h3 className="text-12 font-semibold text-strong">{translate("home.board.automation.title")}</h3>
          {!loaded && <p className="text-12 text-2">{translate("home.board.automation.generic")}</p>}
          {loaded && flow.rules.length === 0 && <p className="text-12 text-2">{translate("home.board.automation.none")}</p>}
          {loaded && flow.rules.length > 0 && (
            <ul>
              {flow.rules.map((rule) => (
                <li key={`${rule.command}|${rule.moment}`} className="text-12" data-testid="home-board-automation-rule">
                  {ruleSentence(rule, lists).text}
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
    </span>
  );
}

function FullscreenButton() {
  const fullscreen = useUiState((state) => state.ui.homeBoardFullscreen);
  const label = translate(fullscreen ? "home.board.fullscreen.exit" : "home.board.fullscreen.enter");
  return (
    <Button data-testid="home-board-fullscreen" aria-pressed={fullscreen} aria-label={label} title={label} onClick={() => setHomeBoardFullscreen(!fullscreen)}>
      {fullscreen ? "⤡" : "⤢"}
    </Button>
  );
}

function runningInput(state: StoreState): string | null {
  if (!state.run.active) return null;
  const meta = (state.run.state as { run?: { meta?: { input?: unknown } } } | null)?.run?.meta;
  return typeof meta?.input === "string" ? meta.input : null;
}

/** The running feature's slug: the folder name in ".spec/features/<slug>/PHASES.md". */
function runningFeature(input: string | null): string | null {
  if (!input) return null;
  const match = /(?:^|\/)\.spec\/features\/([^/]+)\/PHASES\.md$/.exec(input.replace(/\\/g, "/").replace(/^\.\//, ""));
  return match ? match[1] : null;
}

export function HomeBoard() {
  const input = useUiState(runningInput);
  const activeCardId = useUiState((state) => state.trelloAutomation.activeCard?.cardId ?? null);
  const slug = runningFeature(input);
  const cardFeature = (cardId: string) =>
    slug && cardId === activeCardId
      ? { status: `${slug} · ${translate("feature.status.building")}`, nextAction: translate("feature.action.follow") }
      : null;
  return (
    <section className="home-board" aria-label={translate("home.board.title")} data-testid="home-board">
      <TrelloBoardView
        disconnected={<HomeBoardDisconnected />}
        cardFeature={cardFeature}
        toolbarLeading={<AutomationPopover />}
        toolbarTrailing={<FullscreenButton />}
      />
    </section>
  );
}
