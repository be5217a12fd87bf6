// Watching a project's repository: the first subscriber of a root starts the folder watch and a
// refresh, and every tree change refreshes again. A burst of changes keeps at most one refresh
// running and one waiting per root; later changes fold into the waiting one.
import { listenOwnWindow, subscribeUntilTeardown } from "../base/adapter";
import { acquireProjectWatch } from "../workspace";
import { refreshGit } from "./git_refresh";

interface Watch {
  count: number;
  release: () => void;
  unlisten: () => void;
  running: boolean;
  pending: boolean;
}

const watches = new Map<string, Watch>();

function requestRefresh(root: string): void {
  const watch = watches.get(root);
  if (!watch) {
    void refreshGit(root);
    return;
  }
  if (watch.running) {
    watch.pending = true;
    return;
  }
  watch.running = true;
  void refreshGit(root).finally(() => {
    watch.running = false;
    if (watch.pending && watches.get(root) === watch) {
      watch.pending = false;
      requestRefresh(root);
    }
  });
}

/** Subscribes to the repository of the root; answers the unsubscribe, which works once. */
export function watchGitState(root: string): () => void {
  let watch = watches.get(root);
  if (watch) {
    watch.count += 1;
  } else {
    const release = acquireProjectWatch(root);
    const unlisten = subscribeUntilTeardown(() => listenOwnWindow("fs://tree-changed", () => requestRefresh(root)));
    watch = { count: 1, release, unlisten, running: false, pending: false };
    watches.set(root, watch);
    requestRefresh(root);
  }
  const own = watch;
  let left = false;
  return () => {
    if (left) return;
    left = true;
    own.count -= 1;
    if (own.count > 0) return;
    watches.delete(root);
    own.unlisten();
    own.release();
  };
}
