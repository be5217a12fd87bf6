// A file's path split the way its label shows it: the name first, then its folder in two parts,
// so that a short room cuts the folder's middle (its head ends in "…") and keeps its last folder.

export interface PathParts {
  /** The file's own name ("dir/" for a folder's path). */
  name: string;
  /** The folder's leading folders, without the slash that follows them ("" when there are none). */
  head: string;
  /** The folder's last folder, after a slash when there is a head ("" for a path without folder). */
  tail: string;
}

/** Splits a path at its slashes; never changes a character of it (head + tail + "/" + name is the path). */
export function pathParts(path: string): PathParts {
  const body = path.endsWith("/") ? path.slice(0, -1) : path;
  const slash = body.lastIndexOf("/");
  if (slash < 0) return { name: path, head: "", tail: "" };
  const name = path.slice(slash + 1);
  const folder = body.slice(0, slash);
  const inner = folder.lastIndexOf("/");
  return inner < 0 ? { name, head: "", tail: folder } : { name, head: folder.slice(0, inner), tail: folder.slice(inner) };
}
