// The records the backend's Trello commands answer, as the interface reads them.

export interface BoardSummary {
  id: string;
  name: string;
  url: string;
}

export interface TrelloList {
  id: string;
  name: string;
  pos: number;
}

/** A label as a card carries it: a name and a Trello colour name (or null). */
export interface CardLabel {
  name: string;
  color: string | null;
}

/** A label of the board, with the id that card writes send. */
export interface BoardLabel extends CardLabel {
  id: string;
}

export interface TrelloMember {
  id: string;
  fullName: string;
  initials: string;
}

export interface TrelloCard {
  id: string;
  idList: string;
  name: string;
  pos: number;
  url: string;
  due: string | null;
  labels: CardLabel[];
  members: TrelloMember[];
  attachmentCount: number;
}

export interface BoardView {
  lists: TrelloList[];
  cards: TrelloCard[];
  members: TrelloMember[];
}

export interface CardDetail {
  id: string;
  name: string;
  desc: string;
  url: string;
  labels: CardLabel[];
  labelIds?: string[];
  memberIds?: string[];
  checklists: Array<{ name: string; items: Array<{ name: string; complete: boolean }> }>;
  attachments: Array<{ name: string; kind: "upload" | "link"; mimeType: string | null }>;
  comments: Array<{ authorName: string; authorInitials: string; text: string; date: string }>;
  commentsError: string | null;
}

export interface TrelloStatus {
  connected?: unknown;
  hasApiKey?: unknown;
  apiKeyMasked?: unknown;
}

export interface ActiveCard {
  cardId: string;
  name: string;
  boardId: string;
  url: string;
}

export interface CreatedCard {
  card: { cardId: string; listId: string; name: string; url: string; boardId?: string };
  checklist: "created" | "none" | "failed";
}
