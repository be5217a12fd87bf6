// The text that goes to the assistant with the attached files listed under "## Anexos".

export interface AttachedItem {
  name: string;
  path: string;
}

const CONTROL = /[\u0000-\u001f\u007f-\u009f]/g;
const HEADING = "## Anexos";

/** The text followed by one line per item ("- name — path"); the text alone without items. */
export function composeWithAttachments(text: string, items: readonly AttachedItem[]): string {
  if (items.length === 0) return text;
  const lines = items.map((item) => `- ${item.name.replace(CONTROL, "_")} — ${item.path}`).join("\n");
  if (text.trim() === "") return `${HEADING}\n${lines}`;
  const headings = text.split(/\r?\n/).filter((line) => line.startsWith("## "));
  if (headings[headings.length - 1]?.trimEnd() === HEADING) return `${text.replace(/\s+$/, "")}\n${lines}`;
  return `${text}\n\n${HEADING}\n${lines}`;
}

/** Whether a path can stand on one "## Anexos" line: a control character (a line break) cannot. */
export function attachablePath(path: string): boolean {
  return !/[\u0000-\u001f\u007f-\u009f]/.test(path);
}
