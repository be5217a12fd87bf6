// The checks of a new or changed item name, in order; the first failing one names the fault.

export type NameFault = "empty" | "separator" | "control" | "dot" | "exists";

// Code points U+0000 to U+001F and U+007F.
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/;

/**
 * The fault of a trimmed name among its folder's other names (for a rename, the item's own
 * name is left out by the caller), or null when the name may be used.
 */
export function nameFault(name: string, siblings: readonly string[]): NameFault | null {
  if (name === "") return "empty";
  if (name.includes("/") || name.includes("\\")) return "separator";
  if (CONTROL.test(name)) return "control";
  if (name === "." || name === "..") return "dot";
  if (siblings.includes(name)) return "exists";
  return null;
}
