import { describe, expect, it } from "vitest";
import { translate } from "../base/translate";
import { BLOCK_REASON_KEYS, matchLabels, parseTrelloCardBlock, type BlockCode } from "./card_block";

const fence = (body: string, info = "trello-card", indent = "") => `${indent}\`\`\`${info}\n${body}\n${indent}\`\`\``;

describe("parseTrelloCardBlock", () => {
  it.each([
    ["no block", "só texto", { kind: "none" }],
    ["a json block is ignored", fence('{"name":"x"}', "json"), { kind: "none" }],
    ["an unclosed fence yields nothing", '```trello-card\n{"name":"x"}', { kind: "none" }],
    ["indented by four spaces is no fence", fence('{"name":"x"}', "trello-card", "    "), { kind: "none" }],
    [
      "two blocks: the second wins",
      `${fence('{"name":"Primeiro"}')}\ntexto\n${fence('{"name":"Segundo","desc":"d"}')}`,
      { kind: "block", block: { name: "Segundo", desc: "d", checklist: [], labels: [] } },
    ],
    [
      "a closed block before an unclosed one still counts",
      `${fence('{"name":"A"}')}\n\`\`\`trello-card\n{"name":"B"}`,
      { kind: "block", block: { name: "A", desc: "", checklist: [], labels: [] } },
    ],
    [
      "tildes, CRLF, blank items dropped, labels as written",
      '~~~~ trello-card \r\n{"name":" T ","checklist":["a","  ","b"],"labels":[" Backend"]}\r\n~~~~\r\n',
      { kind: "block", block: { name: " T ", desc: "", checklist: ["a", "b"], labels: [" Backend"] } },
    ],
  ])("%s", (_name, text, expected) => {
    expect(parseTrelloCardBlock(text)).toEqual(expected);
  });

  it.each<[string, BlockCode, string]>([
    ["{name:", "invalid_json", "o conteúdo não é JSON válido"],
    ['["a"]', "not_object", "o conteúdo não é um objeto JSON"],
    ['{"desc":"x"}', "name_missing", "falta o campo name"],
    ['{"name":"   "}', "name_blank", "o campo name está em branco"],
    ['{"name":"x","desc":3}', "desc_not_string", "o campo desc não é texto"],
    ['{"name":"x","checklist":"a"}', "checklist_not_array", "o campo checklist não é uma lista"],
    ['{"name":"x","checklist":["a",1]}', "checklist_item_not_string", "a checklist tem um item que não é texto"],
    ['{"name":"x","labels":{}}', "labels_not_array", "o campo labels não é uma lista"],
    ['{"name":"x","labels":[null]}', "labels_item_not_string", "labels tem um item que não é texto"],
  ])("%s is invalid: %s", (body, code, reason) => {
    expect(parseTrelloCardBlock(fence(body))).toEqual({ kind: "invalid", code });
    expect(translate("trello.newCard.block.invalid", { reason: translate(BLOCK_REASON_KEYS[code]) })).toBe(`Bloco trello-card inválido: ${reason}`);
  });
});

describe("matchLabels", () => {
  const labels = [
    { id: "l1", name: "backend", color: "green" },
    { id: "l2", name: "Frontend", color: null },
    { id: "l3", name: "", color: "red" },
  ];
  it.each([
    [["Backend", "Infra"], ["l1"], ["Infra"]],
    [[" FRONTEND ", "backend"], ["l1", "l2"], []],
    [["", "  "], [], []],
    [[], [], []],
  ])("%j", (suggested, ids, hints) => {
    expect(matchLabels(suggested, labels)).toEqual({ ids, hints });
  });
});
