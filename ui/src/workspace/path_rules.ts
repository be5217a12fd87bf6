// Paths as the tree and the editor compare them: "/" and "\" both separate names.

const isSeparator = (char: string | undefined) => char === "/" || char === "\\";

/** P lies under F: P is F, or continues F after a separator (also when F ends with one). */
export function isUnder(path: string, folder: string): boolean {
  if (path === folder) return true;
  if (!path.startsWith(folder)) return false;
  return isSeparator(path[folder.length]) || isSeparator(folder[folder.length - 1]);
}

/** The part after the last separator, or the whole path when it has none. */
export function displayName(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut < 0 ? path : path.slice(cut + 1);
}

/** The folder part of a path (before its last separator); "" when it has none. */
export function parentOf(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut < 0 ? "" : path.slice(0, cut);
}
