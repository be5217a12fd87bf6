// The window's reference-counted project watches: the first user of a root starts the backend's
// tree-change events for it, the last one to leave stops them.
import { invokeCommand } from "../base/adapter";

const counts = new Map<string, number>();

/** Holds a watch of the project root; answers its release, which works once. */
export function acquireProjectWatch(root: string): () => void {
  const count = counts.get(root) ?? 0;
  counts.set(root, count + 1);
  if (count === 0) invokeCommand("project_watch", { root }).catch(() => undefined);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    const left = (counts.get(root) ?? 1) - 1;
    if (left > 0) {
      counts.set(root, left);
      return;
    }
    counts.delete(root);
    invokeCommand("project_unwatch", { root }).catch(() => undefined);
  };
}
