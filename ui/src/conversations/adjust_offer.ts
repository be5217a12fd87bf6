// Where the log offers "Pedir ajustes": under the last assistant message when nothing the user
// answered follows it and it lists a numbered item about adjustments. A message is read once (the
// answer is kept with it), and one past the Markdown limit, shown as plain text, is not read.
import { MARKDOWN_LIMIT } from "./long_message";

const NUMBERED_ADJUST = /^\s*\d+[.)]\s.*ajust/i;

function outsideCodeFences(text: string): string[] {
  const lines: string[] = [];
  let fenced = false;
  for (const line of text.split(/\r?\n/)) {
    if (/^\s*(```|~~~)/.test(line)) fenced = !fenced;
    else if (!fenced) lines.push(line);
  }
  return lines;
}

const listsAdjustments = new WeakMap<object, boolean>();

function messageListsAdjustments(event: object, text: string): boolean {
  let answer = listsAdjustments.get(event);
  if (answer === undefined) {
    answer = text.length <= MARKDOWN_LIMIT && outsideCodeFences(text).some((line) => NUMBERED_ADJUST.test(line));
    listsAdjustments.set(event, answer);
  }
  return answer;
}

/** The index of the message that gets the offer, or null. */
export function adjustOfferIndex(events: readonly unknown[]): number | null {
  for (let index = events.length - 1; index >= 0; index -= 1) {
    const event = events[index] as { type?: unknown; text?: unknown };
    if (event?.type === "ask.user" || event?.type === "user.message") return null;
    if (event?.type === "message.text") {
      const text = typeof event.text === "string" ? event.text : "";
      return messageListsAdjustments(event, text) ? index : null;
    }
  }
  return null;
}
