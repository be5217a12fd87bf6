// The page side of the Trello board benchmark: mounts the interface's board view on a fake host
// and, beside it, a plain-DOM build of the same tile markup, both put on the page's window.
// The catalogue, the store's initial state and the core dispatcher's steps, as the window installs them.
import "../ui/src/workbench/ground_setup";
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { installBridge, type Bridge } from "../ui/src/base/bridge";
import { uiStore } from "../ui/src/base/store";
import { TrelloBoardView } from "../ui/src/trello/TrelloBoardView";
import type { BoardView } from "../ui/src/trello/trello_types";

declare global {
  interface Window {
    trelloBench: {
      mount(parent: HTMLElement): Promise<void>;
      showBoard(board: BoardView): Promise<number>;
      plainBoard(board: BoardView, parent: HTMLElement): Promise<number>;
    };
  }
}

const never = new Promise<unknown>(() => undefined);

/** A host that answers the board view's reads; the board itself comes from the benchmark. */
const fakeHost: Bridge = {
  kind: "desktop",
  label: "bench",
  invoke(command: string, args: Record<string, unknown>) {
    if (command === "trello_status") return Promise.resolve({ connected: true, hasApiKey: true, apiKeyMasked: "k" });
    if (command === "trello_boards") return Promise.resolve([{ id: "b1", name: "Quadro grande", url: "" }]);
    if (command === "prefs_get") return Promise.resolve(args.key === "trello.board:/bench" ? { boardId: "b1" } : null);
    if (command === "trello_board") return never;
    return Promise.resolve(null);
  },
  invokeRaw: () => Promise.resolve(null),
  shell: () => Promise.resolve(null),
  listen: () => Promise.resolve(() => undefined),
} as unknown as Bridge;

const frames = (count: number) =>
  new Promise<void>((done) => {
    const step = (left: number) => (left === 0 ? done() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });

async function until(check: () => boolean): Promise<void> {
  for (let tries = 0; tries < 600 && !check(); tries += 1) await frames(1);
}

function plainTile(card: BoardView["cards"][number]): HTMLElement {
  const tile = document.createElement("button");
  tile.className = "trello-card bg-kanban-card rounded-md";
  tile.dataset.cardId = card.id;
  const labels = document.createElement("span");
  labels.className = "trello-card-labels";
  for (const label of card.labels) {
    const chip = document.createElement("span");
    chip.className = "trello-label rounded-full text-11 bg-label-green-bg text-label-green-fg";
    chip.textContent = label.name;
    labels.append(chip);
  }
  const name = document.createElement("span");
  name.className = "trello-card-name text-13";
  name.textContent = card.name;
  const meta = document.createElement("span");
  meta.className = "trello-card-meta text-11 text-3";
  const due = document.createElement("span");
  due.title = `Prazo: ${card.due}`;
  due.textContent = `◷ ${new Date(card.due!).toLocaleDateString("pt-BR")}`;
  const members = document.createElement("span");
  members.className = "trello-card-members";
  for (const member of card.members) {
    const avatar = document.createElement("span");
    avatar.className = "trello-avatar rounded-full";
    avatar.title = member.fullName;
    avatar.textContent = member.initials;
    members.append(avatar);
  }
  meta.append(due, members);
  tile.append(labels, name, meta);
  return tile;
}

window.trelloBench = {
  async mount(parent) {
    installBridge(fakeHost);
    uiStore.setSlice("project", { current: { path: "/bench", hasGit: true } });
    createRoot(parent).render(createElement(TrelloBoardView));
    await until(() => uiStore.getState().trello.selectedBoardId === "b1");
    await frames(2);
  },
  async showBoard(board) {
    uiStore.setSlice("trello", { board: null });
    await frames(2);
    const start = performance.now();
    uiStore.setSlice("trello", { board });
    await frames(2);
    return performance.now() - start;
  },
  async plainBoard(board, parent) {
    parent.replaceChildren();
    await frames(2);
    const start = performance.now();
    const area = document.createElement("div");
    area.className = "trello-columns";
    for (const list of board.lists) {
      const column = document.createElement("section");
      column.className = "trello-column bg-panel rounded-md";
      const header = document.createElement("header");
      header.className = "trello-column-header";
      header.textContent = list.name;
      const cards = document.createElement("div");
      cards.className = "trello-column-cards";
      for (const card of board.cards) if (card.idList === list.id) cards.append(plainTile(card));
      column.append(header, cards);
      area.append(column);
    }
    parent.append(area);
    await frames(2);
    return performance.now() - start;
  },
};
