import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell, settle, type Deferred } from "../test/fake_shell";
import { loadTrelloBoard, selectBoard } from "./board_actions";
import { sampleBoard } from "./test_board";
import { TrelloBoardView } from "./TrelloBoardView";
import type { CardDetail } from "./trello_types";

let fake: FakeShell;

function detail(id: string, extra: Partial<CardDetail> = {}): CardDetail {
  return {
    id,
    name: `Detalhe ${id}`,
    desc: "",
    url: `https://trello.example/c/${id}`,
    labels: [],
    labelIds: [],
    memberIds: [],
    checklists: [],
    attachments: [],
    comments: [],
    commentsError: null,
    ...extra,
  };
}

async function showBoard(board = sampleBoard()) {
  fake.answer("trello_board", board);
  render(<TrelloBoardView />);
  await act(() => settle(20));
}

const tile = (id: string) => document.querySelector<HTMLElement>(`[data-testid="trello-card"][data-card-id="${id}"]`)!;
const columnOf = (id: string) => tile(id).closest<HTMLElement>("[data-list-id]")!.dataset.listId;
const shownCards = () =>
  Array.from(document.querySelectorAll<HTMLElement>('[data-testid="trello-card"]'))
    .filter((item) => !item.closest("[hidden]"))
    .map((item) => item.dataset.cardId);
const order = (listId: string) =>
  Array.from(document.querySelectorAll<HTMLElement>(`[data-list-id="${listId}"] [data-testid="trello-card"]`)).map((item) => item.dataset.cardId);

beforeEach(() => {
  uiStore.reset();
  uiStore.setSlice("project", { current: { path: "/p", hasGit: true } });
  fake = new FakeShell()
    .install()
    .answer("trello_status", { connected: true, hasApiKey: true, apiKeyMasked: "abc…xyz" })
    .answer("trello_boards", [{ id: "b1", name: "Produto", url: "https://trello.example/b/b1" }])
    .respond("prefs_get", ({ key }) => (key === "trello.board:/p" ? JSON.stringify({ boardId: "b1" }) : null))
    .answer("prefs_set", null);
});

describe("board view", () => {
  it("shows the saved board's columns in order, and a saved board that is gone selects nothing", async () => {
    await showBoard();
    expect(screen.getAllByTestId("trello-column").map((column) => column.getAttribute("aria-label"))).toEqual(["A fazer", "Fazendo", "Concluído"]);
    expect(order("todo")).toEqual(["a", "b", "c"]);
    expect(within(screen.getAllByTestId("trello-column")[2]).getByText("Nenhum card nesta lista")).toBeTruthy();
  });

  it("a saved board no longer among the boards opens with no board selected", async () => {
    fake.answer("trello_boards", [{ id: "b2", name: "Outro", url: "" }]);
    await showBoard();
    expect(screen.getByText("Escolha um quadro para ver as listas e os cards.")).toBeTruthy();
    expect(fake.callsOf("trello_board")).toHaveLength(0);
  });

  it("the search shows only matching cards, moves follow the shown order, and clearing it keeps the same tiles", async () => {
    await showBoard();
    const before = tile("a");
    const search = screen.getByPlaceholderText("Buscar cards…");
    fireEvent.change(search, { target: { value: "  TELA " } });
    await act(() => settle());
    expect(shownCards()).toEqual(["b"]);
    const [, doing, done] = screen.getAllByTestId("trello-column");
    expect(doing.textContent).toContain("Nenhum card corresponde à busca ou aos filtros");
    expect(done.textContent).toContain("Nenhum card nesta lista");
    // "b" is the only card shown in its list: Alt+Up has nowhere to go.
    fireEvent.keyDown(tile("b"), { key: "ArrowUp", altKey: true });
    await act(() => settle());
    expect(fake.callsOf("trello_move_card")).toHaveLength(0);
    fireEvent.change(search, { target: { value: "" } });
    await act(() => settle());
    expect(shownCards()).toEqual(["a", "b", "c", "d"]);
    expect(tile("a")).toBe(before);
  });

  it("a board chosen while the saved board is still being read stays chosen", async () => {
    const prefs = fake.defer("prefs_get");
    fake.answer("trello_board", sampleBoard());
    render(<TrelloBoardView />);
    await act(() => settle(20));
    expect(prefs).toHaveLength(1);
    await act(() => selectBoard("/p", "b1"));
    await act(async () => prefs[0].resolve(null));
    await act(() => settle(20));
    expect(uiStore.getState().trello.selectedBoardId).toBe("b1");
    expect(order("todo")).toEqual(["a", "b", "c"]);
  });

  it("a board read that answers after a newer one is left out", async () => {
    await showBoard();
    const reads = fake.defer("trello_board");
    void loadTrelloBoard("b1");
    void loadTrelloBoard("b1");
    const newer = sampleBoard();
    newer.cards[0] = { ...newer.cards[0], idList: "done", pos: 1 };
    await act(async () => reads[1].resolve(newer));
    await act(async () => reads[0].resolve(sampleBoard()));
    await act(() => settle());
    expect(columnOf("a")).toBe("done");
    expect(uiStore.getState().trello.loadingBoard).toBe(false);
  });

  it("a failed move is put back with its text, unless a newer board read moved the card", async () => {
    await showBoard();
    let moves: Deferred[] = fake.defer("trello_move_card");
    fireEvent.keyDown(tile("a"), { key: "ArrowRight", altKey: true });
    await act(() => settle());
    expect(columnOf("a")).toBe("doing");
    expect(fake.callsOf("trello_move_card")[0].args).toEqual({ cardId: "a", listId: "doing", pos: 50000 });
    await act(async () => moves[0].reject("http_500: erro"));
    await act(() => settle());
    expect(columnOf("a")).toBe("todo");
    expect(screen.getByTestId("trello-move-error").textContent).toContain("Não foi possível mover o card no Trello: ele voltou ao lugar.");

    moves = fake.defer("trello_move_card");
    fireEvent.keyDown(tile("a"), { key: "ArrowRight", altKey: true });
    await act(() => settle());
    // A board read meanwhile puts the card in the last list; the rollback leaves it there.
    const newer = sampleBoard();
    newer.cards[0] = { ...newer.cards[0], idList: "done", pos: 1 };
    act(() => uiStore.setSlice("trello", { board: newer }));
    await act(async () => moves[0].reject("offline: sem rede"));
    await act(() => settle());
    expect(columnOf("a")).toBe("done");
    expect(screen.getByTestId("trello-move-error").textContent).toContain("Sem conexão com o Trello: o card voltou ao lugar.");
  });

  it("a move refused for write permission raises the reconnect notice", async () => {
    await showBoard();
    fake.fail("trello_move_card", "write_permission_required: só leitura");
    fireEvent.keyDown(tile("b"), { key: "ArrowUp", altKey: true });
    await act(() => settle());
    expect(order("todo")).toEqual(["a", "b", "c"]);
    expect(screen.getByTestId("trello-move-error").textContent).toContain("não tem permissão de escrita");
    expect(screen.getByTestId("trello-reconnect").textContent).toContain("Reconecte sua conta.");
  });

  it("Alt+Up on a first card and Alt+Right in the last column do nothing; Alt+Down is announced", async () => {
    const board = sampleBoard();
    board.cards.push({ ...board.cards[3], id: "z", idList: "done", pos: 10, name: "Último" });
    fake.answer("trello_move_card", null);
    await showBoard(board);
    fireEvent.keyDown(tile("a"), { key: "ArrowUp", altKey: true });
    fireEvent.keyDown(tile("z"), { key: "ArrowRight", altKey: true });
    fireEvent.keyDown(tile("c"), { key: "ArrowDown", altKey: true });
    await act(() => settle());
    expect(fake.callsOf("trello_move_card")).toHaveLength(0);
    fireEvent.keyDown(tile("a"), { key: "ArrowDown", altKey: true });
    await act(() => settle());
    expect(fake.callsOf("trello_move_card").map((call) => call.args)).toEqual([{ cardId: "a", listId: "todo", pos: 4000 }]);
    expect(order("todo")).toEqual(["b", "a", "c"]);
    expect(screen.getByTestId("trello-live").textContent).toBe("Login com senha em A fazer, posição 2 de 3");
  });

  it("opening card A, then card B before A's detail arrives, shows only B's detail", async () => {
    await showBoard();
    const reads = fake.defer("trello_card_detail");
    fireEvent.click(tile("a"));
    fireEvent.click(tile("b"));
    await act(() => settle());
    await act(async () => reads[1].resolve(detail("b")));
    await act(async () => reads[0].resolve(detail("a")));
    await act(() => settle());
    const sheet = screen.getByTestId("trello-card-sheet");
    expect(within(sheet).getByRole("heading").textContent).toBe("Detalhe b");
    expect(sheet.textContent).toContain("Este card não tem descrição, checklist nem anexos.");
  });

  it("a detail read answered invalid_token switches to the revoked not-connected state", async () => {
    fake.fail("trello_card_detail", "invalid_token: revogado");
    await showBoard();
    fireEvent.click(tile("a"));
    await act(() => settle());
    expect(screen.queryByTestId("trello-card-sheet")).toBeNull();
    expect(screen.getByTestId("trello-not-connected").textContent).toContain("Trello: token inválido ou revogado. Conecte de novo.");
  });

  it("outside text runs nothing: names, labels, description and comments stay text", async () => {
    const attack = '<img src=x onerror="window.__ran=1"><script>window.__ran=2</script>';
    const board = sampleBoard();
    board.cards[0] = { ...board.cards[0], name: attack, labels: [{ name: attack, color: "green" }] };
    (window as { __ran?: number }).__ran = 0;
    fake.answer("trello_card_detail", {
      ...detail("a", { name: attack, labels: [{ name: attack, color: "red" }] }),
      desc: `${attack}\n\n[clique](javascript:window.__ran=3) e [site](https://exemplo.com)`,
      comments: [{ authorName: attack, authorInitials: "X", text: attack, date: "2020-01-01T00:00:00Z" }],
    });
    await showBoard(board);
    expect(tile("a").textContent).toContain("<img src=x");
    fireEvent.click(tile("a"));
    await act(() => settle(20));
    const sheet = screen.getByTestId("trello-card-sheet");
    await import("../conversations/markdown/MarkdownRenderer");
    await waitFor(() => expect(sheet.querySelector('a[href="https://exemplo.com"]')).not.toBeNull());
    expect(sheet.querySelector("img, script")).toBeNull();
    expect(sheet.querySelector('a[href^="javascript"]')).toBeNull();
    fireEvent.click(within(sheet).getByRole("tab", { name: /Atividade/ }));
    expect(within(sheet).getByTestId("trello-comment").textContent).toContain("<script>");
    expect(document.querySelector("[data-testid=trello-columns] img, [data-testid=trello-columns] script")).toBeNull();
    expect((window as { __ran?: number }).__ran).toBe(0);
  });

  it("Finalizar card: explained while there is no done list or the card is in it, else moves it to the top of that list", async () => {
    fake.answer("trello_card_detail", detail("b")).answer("trello_move_card", null);
    await showBoard();
    fireEvent.click(tile("b"));
    await act(() => settle());
    const finish = () => within(screen.getByTestId("trello-card-sheet")).getByRole("button", { name: "Finalizar card" });
    expect(finish().getAttribute("title")).toBe("Configure a etapa final do quadro para finalizar cards.");
    expect(screen.getByRole("button", { name: "Configurar etapa final" })).toBeTruthy();
    act(() => uiStore.setSlice("trello", { doneList: { boardId: "b1", listId: "doing" } }));
    expect(finish().getAttribute("aria-disabled")).toBeNull();
    fireEvent.click(finish());
    await act(() => settle());
    expect(fake.callsOf("trello_move_card").map((call) => call.args)).toEqual([{ cardId: "b", listId: "doing", pos: 50000 }]);
    expect(finish().getAttribute("title")).toBe("O card já está na etapa final do quadro.");
    expect(within(screen.getByTestId("trello-columns")).getByText("Etapa final").closest("[data-list-id]")!.getAttribute("data-list-id")).toBe("doing");
  });
});
