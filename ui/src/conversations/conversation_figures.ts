// A conversation's figures, kept beside its window of events rather than read from it: the window
// keeps only the newest events, and a long conversation's first message, last turn or first
// question leave it long before the conversation ends. Each figure is brought up to date as events
// are added, so it never depends on which events are still kept.

export interface ConversationFigures {
  /** The first user message's first non-blank line, cut to 60 characters; null without one. */
  firstUserLine: string | null;
  /** Whether a user message was seen: the first one names the conversation even when it is blank. */
  hasUserMessage: boolean;
  /** The `cost_usd` of the last turn or result seen live (not read from history); 0 before any. */
  cost: unknown;
  /** Whether the assistant ever asked the user something (`ask.user`). */
  asked: boolean;
  /** Whether events read back from the conversation's file were put before its live ones. */
  historyShown: boolean;
}

export function initialFigures(): ConversationFigures {
  return { firstUserLine: null, hasUserMessage: false, cost: 0, asked: false, historyShown: false };
}

function typeOf(event: unknown): unknown {
  return (event as { type?: unknown } | null)?.type;
}

/** The first non-blank line of a user message, cut to 60 characters; null when it has none. */
export function userMessageLine(message: unknown): string | null {
  const text = (message as { text?: unknown } | null | undefined)?.text;
  if (typeof text !== "string") return null;
  const line = firstNonBlankLine(text);
  if (line === null) return null;
  const characters = Array.from(line.slice(0, 240));
  return characters.length > 60 ? `${characters.slice(0, 59).join("")}…` : line;
}

/** The first line with something but blanks in it, trimmed; read line by line, never split whole. */
function firstNonBlankLine(text: string): string | null {
  let start = 0;
  while (start <= text.length) {
    const end = text.indexOf("\n", start);
    const line = text.slice(start, end < 0 ? text.length : end).trim();
    if (line !== "") return line;
    if (end < 0) return null;
    start = end + 1;
  }
  return null;
}

/** The figures after events seen live were added at the conversation's end. */
export function figuresAppended(figures: ConversationFigures, added: readonly unknown[]): ConversationFigures {
  let next = figures;
  for (const event of added) {
    const type = typeOf(event);
    if (type === "user.message" && !next.hasUserMessage) next = { ...next, hasUserMessage: true, firstUserLine: userMessageLine(event) };
    else if (type === "session.turn" || type === "session.result") next = { ...next, cost: (event as { cost_usd?: unknown }).cost_usd };
    else if (type === "ask.user" && !next.asked) next = { ...next, asked: true };
  }
  return next;
}

/**
 * The figures after events read back from the conversation's file were put before the live ones:
 * their first user message comes first; their costs belong to earlier sessions and count nowhere.
 */
export function figuresWithHistory(figures: ConversationFigures, history: readonly unknown[]): ConversationFigures {
  if (history.length === 0) return figures;
  const first = history.find((event) => typeOf(event) === "user.message");
  return {
    ...figures,
    ...(first !== undefined ? { hasUserMessage: true, firstUserLine: userMessageLine(first) } : {}),
    asked: figures.asked || history.some((event) => typeOf(event) === "ask.user"),
    historyShown: true,
  };
}
