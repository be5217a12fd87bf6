import { describe, expect, it } from "vitest";
import {
  boardColumns,
  boardLabels,
  boardSummary,
  cardMovePosition,
  filterColumns,
  labelChipClass,
  labelKey,
  pruneFilters,
  reuseColumns,
  syncStatus,
} from "./board_model";
import { parseTrelloError, warningText } from "./trello_errors";
import { backend, card, sampleBoard } from "./test_board";

describe("parseTrelloError", () => {
  it.each([
    ["http_500: erro do servidor", { kind: "http", status: 500 }],
    ["http_5000: quatro dígitos", { kind: "other" }],
    ["invalid_token", { kind: "invalid_token" }],
    ["  rate_limited : espere", { kind: "rate_limited" }],
    ["offline: sem rede", { kind: "offline" }],
    ["not_connected: conecte", { kind: "not_connected" }],
    ["no_api_key: falta", { kind: "no_api_key" }],
    ["invalid_api_key: letras", { kind: "invalid_api_key" }],
    ["write_permission_required: escrita", { kind: "other" }],
    ["algo estranho", { kind: "other" }],
  ])("%s", (text, expected) => {
    expect(parseTrelloError(text)).toEqual({ ...expected, message: text });
    expect(parseTrelloError(new Error(text))).toEqual({ ...expected, message: text });
  });
});

describe("cardMovePosition", () => {
  const board = sampleBoard();
  board.lists.push({ id: "empty", name: "Vazia", pos: 4 });
  it.each([
    ["an empty list", "x", "empty", null, 65536],
    ["the end of a list whose last card is at 100000", "a", "doing", null, 100000 + 65536],
    ["before the first card at 1000", "d", "todo", "a", 500],
    ["between cards at 1000 and 3000", "d", "todo", "b", 2000],
    ["before a card that is not in the list: the end", "d", "todo", "zz", 5000 + 65536],
    ["the moving card is left out of its own list", "a", "todo", "c", 4000],
  ])("%s", (_name, cardId, listId, before, expected) => {
    expect(cardMovePosition(board, cardId as string, listId as string, before as string | null)).toBe(expected);
  });
});

describe("columns and filters", () => {
  it("sorts lists and cards by pos and filters by text, label and member", () => {
    const board = sampleBoard();
    board.cards.reverse();
    const columns = boardColumns(board);
    expect(columns.map((column) => column.list.id)).toEqual(["todo", "doing", "done"]);
    expect(columns[0].cards.map((item) => item.id)).toEqual(["a", "b", "c"]);
    const filtered = (filters: { query?: string; labelKeys?: string[]; memberIds?: string[] }) =>
      filterColumns(columns, { query: "", labelKeys: [], memberIds: [], ...filters }).flatMap((column) => column.cards.map((item) => item.id));
    expect(filtered({ query: "  TELA " })).toEqual(["b"]);
    expect(filtered({ query: "relatório" })).toEqual(["c"]);
    expect(filtered({ labelKeys: [labelKey(backend)] })).toEqual(["a", "d"]);
    expect(filtered({ labelKeys: [labelKey(backend)], memberIds: ["m1"] })).toEqual(["a"]);
    expect(filtered({})).toEqual(["a", "b", "c", "d"]);
  });

  it("answers the same column objects where nothing changed, so those columns are not redrawn", () => {
    const board = sampleBoard();
    const columns = boardColumns(board);
    const moved = { ...board, cards: board.cards.map((item) => (item.id === "d" ? { ...item, pos: 1 } : item)) };
    expect(reuseColumns(columns, boardColumns(moved)).map((column, index) => column === columns[index])).toEqual([true, false, true]);
    const renamed = { ...board, cards: board.cards.map((item) => (item.id === "d" ? { ...item, name: "Relatório" } : item)) };
    const filters = { query: "relatório", labelKeys: [labelKey(backend)], memberIds: [] };
    // After a rename the search goes by the new name: the lower-cased names are kept per card.
    expect(filterColumns(boardColumns(board), filters).flatMap((column) => column.cards.map((item) => item.id))).toEqual([]);
    const shown = filterColumns(reuseColumns(columns, boardColumns(renamed)), filters);
    expect(shown.map((column) => column.cards.map((item) => item.id))).toEqual([[], ["d"], []]);
    expect(shown[2]).toBe(columns[2]);
  });

  it("keeps one label per key, skips nameless colourless ones, and prunes filters the new board lacks", () => {
    const board = sampleBoard();
    board.cards.push(card("e", "done", 1, { labels: [{ name: " ", color: null }, { name: "", color: "sky" }, backend] }));
    expect(boardLabels(board).map(labelKey)).toEqual(["Backend|green", "Urgente|red_dark", "|sky"]);
    const next = sampleBoard();
    next.cards = next.cards.filter((item) => item.id !== "b");
    const pruned = pruneFilters({ query: "x", labelKeys: ["Urgente|red_dark", "Backend|green"], memberIds: ["m2", "m1"] }, next);
    expect(pruned).toEqual({ query: "x", labelKeys: ["Backend|green"], memberIds: ["m1"] });
  });
});

describe("words and colours", () => {
  it.each([
    ["green", "bg-label-green-bg text-label-green-fg"],
    ["red_dark", "bg-label-red-dark-bg text-label-red-dark-fg"],
    ["sky_light", "bg-label-sky-light-bg text-label-sky-light-fg"],
    ["magenta", "bg-label-neutral-bg text-label-neutral-fg"],
    ["green_bright", "bg-label-neutral-bg text-label-neutral-fg"],
    [null, "bg-label-neutral-bg text-label-neutral-fg"],
  ])("label colour %s", (color, expected) => {
    expect(labelChipClass(color)).toBe(expected);
  });

  it("summary plurals", () => {
    expect(boardSummary({ lists: [{ id: "l", name: "L", pos: 1 }], cards: [card("a", "l", 1)], members: [] })).toBe("Trello: 1 card · 1 coluna");
    expect(boardSummary(sampleBoard())).toBe("Trello: 4 cards · 3 colunas");
    expect(boardSummary({ lists: [], cards: [], members: [] })).toBe("Trello: 0 cards · 0 colunas");
  });

  it.each([
    [null, null, "Sincronizando…", "neutral"],
    [0, null, "Sincronizado agora", "success"],
    [-5000, null, "Sincronizado agora", "success"],
    [59_999, null, "Sincronizado agora", "success"],
    [60_000, null, "Sincronizado há 1 min", "success"],
    [3_599_000, null, "Sincronizado há 59 min", "success"],
    [7_300_000, null, "Sincronizado há 2 h", "success"],
    [0, "http_502: x", "Erro do Trello (HTTP 502)", "warning"],
    [0, "offline: x", "Sem conexão com o Trello", "warning"],
    [0, "rate_limited: x", "Limite de requisições do Trello", "warning"],
    [0, "bad_response: x", "Falha ao sincronizar", "warning"],
  ])("sync status at age %s with error %s", (age, error, text, tone) => {
    const now = 10_000_000;
    const status = syncStatus(error ? parseTrelloError(error) : null, age === null ? null : now - age, now);
    expect(status).toEqual({ text, tone });
  });

  it.each([
    ["offline", "Sem rede: o Trello não respondeu."],
    ["rate_limited", "Limite de requisições do Trello atingido."],
    ["invalid_token", "Token do Trello inválido ou revogado. Conecte de novo."],
    ["http_503", "Outro erro: o Trello respondeu 503."],
    ["other", "Outro erro: o Trello respondeu other."],
  ])("warningText %s", (code, text) => {
    expect(warningText(code)).toBe(text);
  });
});
