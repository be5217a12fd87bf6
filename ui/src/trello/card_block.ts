// Reading the assistant's card proposal: the last closed fenced block whose info string is
// exactly "trello-card", holding the card as JSON.
import type { BoardLabel } from "./trello_types";

export interface TrelloCardBlock {
  name: string;
  desc: string;
  checklist: string[];
  labels: string[];
}

export type BlockCode =
  | "invalid_json"
  | "not_object"
  | "name_missing"
  | "name_blank"
  | "desc_not_string"
  | "checklist_not_array"
  | "checklist_item_not_string"
  | "labels_not_array"
  | "labels_item_not_string";

export type BlockResult = { kind: "none" } | { kind: "block"; block: TrelloCardBlock } | { kind: "invalid"; code: BlockCode };

export const BLOCK_REASON_KEYS: Record<BlockCode, string> = {
  invalid_json: "trello.newCard.block.invalidJson",
  not_object: "trello.newCard.block.notObject",
  name_missing: "trello.newCard.block.nameMissing",
  name_blank: "trello.newCard.block.nameBlank",
  desc_not_string: "trello.newCard.block.descNotString",
  checklist_not_array: "trello.newCard.block.checklistNotArray",
  checklist_item_not_string: "trello.newCard.block.checklistItemNotString",
  labels_not_array: "trello.newCard.block.labelsNotArray",
  labels_item_not_string: "trello.newCard.block.labelsItemNotString",
};

const OPENING = /^ {0,3}(`{3,}|~{3,})(.*)$/;

function lastCardBlock(text: string): string | null {
  const lines = text.split("\n").map((line) => (line.endsWith("\r") ? line.slice(0, -1) : line));
  let found: string | null = null;
  for (let index = 0; index < lines.length; index += 1) {
    const open = OPENING.exec(lines[index]);
    if (!open) continue;
    const fence = open[1];
    const info = open[2].trim();
    if (fence[0] === "`" && info.includes("`")) continue;
    const closing = new RegExp(`^ {0,3}${fence[0] === "`" ? "`" : "~"}{${fence.length},}\\s*$`);
    let end = index + 1;
    while (end < lines.length && !closing.test(lines[end])) end += 1;
    if (end >= lines.length) return found;
    if (info === "trello-card") found = lines.slice(index + 1, end).join("\n");
    index = end;
  }
  return found;
}

function textList(value: unknown, notArray: BlockCode, notText: BlockCode): string[] | BlockCode {
  if (!Array.isArray(value)) return notArray;
  if (!value.every((item) => typeof item === "string")) return notText;
  return value as string[];
}

export function parseTrelloCardBlock(text: string): BlockResult {
  const content = lastCardBlock(text);
  if (content === null) return { kind: "none" };
  let value: unknown;
  try {
    value = JSON.parse(content);
  } catch {
    return { kind: "invalid", code: "invalid_json" };
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) return { kind: "invalid", code: "not_object" };
  const record = value as Record<string, unknown>;
  if (!Object.hasOwn(record, "name")) return { kind: "invalid", code: "name_missing" };
  if (typeof record.name !== "string" || record.name.trim() === "") return { kind: "invalid", code: "name_blank" };
  if (record.desc !== undefined && typeof record.desc !== "string") return { kind: "invalid", code: "desc_not_string" };
  let checklist: string[] = [];
  if (record.checklist !== undefined) {
    const read = textList(record.checklist, "checklist_not_array", "checklist_item_not_string");
    if (typeof read === "string") return { kind: "invalid", code: read };
    checklist = read.filter((item) => item.trim() !== "");
  }
  let labels: string[] = [];
  if (record.labels !== undefined) {
    const read = textList(record.labels, "labels_not_array", "labels_item_not_string");
    if (typeof read === "string") return { kind: "invalid", code: read };
    labels = read;
  }
  return { kind: "block", block: { name: record.name, desc: typeof record.desc === "string" ? record.desc : "", checklist, labels } };
}

/** The board labels the suggested names select (in board order), and the suggestions that match none. */
export function matchLabels(suggested: readonly string[], labels: readonly BoardLabel[]): { ids: string[]; hints: string[] } {
  const wanted = new Set(suggested.map((name) => name.trim().toLowerCase()).filter((name) => name !== ""));
  const names = new Set(labels.map((label) => label.name.trim().toLowerCase()));
  return {
    ids: labels.filter((label) => wanted.has(label.name.trim().toLowerCase())).map((label) => label.id),
    hints: suggested.filter((name) => name.trim() !== "" && !names.has(name.trim().toLowerCase())),
  };
}
