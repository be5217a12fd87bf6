// The core's events as the interface reads them: a JSON object with a text `type`.

export interface CoreEvent {
  type: string;
  [field: string]: unknown;
}

/** Whether a payload is a core event: an object with a text `type`. */
export function isCoreEvent(value: unknown): value is CoreEvent {
  return !!value && typeof value === "object" && !Array.isArray(value) && typeof (value as { type?: unknown }).type === "string";
}

/** A text field of an event, or null when absent or not text. */
export function textField(event: Record<string, unknown>, name: string): string | null {
  const value = event[name];
  return typeof value === "string" ? value : null;
}
