// Where the log offers "Pedir ajustes": under the last assistant message when nothing the user
// answered follows it and it lists a numbered item about adjustments.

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

/** The index of the message that gets the offer, or null. */
export function adjustOfferIndex(events: readonly unknown[]): number | null {
  for (let index = events.length - 1; index >= 0; index -= 1) {
    const event = events[index] as { type?: unknown; text?: unknown };
    if (event?.type === "ask.user" || event?.type === "user.message") return null;
    if (event?.type === "message.text") {
      const text = typeof event.text === "string" ? event.text : "";
      return outsideCodeFences(text).some((line) => NUMBERED_ADJUST.test(line)) ? index : null;
    }
  }
  return null;
}
