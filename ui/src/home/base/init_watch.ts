// The counted watch of a project's base: the first mounted view of a path asks the core to
// watch it, the last one to leave asks it to stop. A core that comes back is asked again.
import { useEffect } from "react";
import { coreRequest } from "../../base/core/core_client";

const watchCounts = new Map<string, number>();

function send(type: "init.watch" | "init.unwatch", project: string): void {
  coreRequest({ type, project }).catch(() => undefined);
}

/** Counts one more watcher of the path; the first one sends `init.watch`. */
export function holdInitWatch(project: string): () => void {
  const count = watchCounts.get(project) ?? 0;
  watchCounts.set(project, count + 1);
  if (count === 0) send("init.watch", project);
  return () => {
    const left = (watchCounts.get(project) ?? 1) - 1;
    if (left > 0) {
      watchCounts.set(project, left);
      return;
    }
    watchCounts.delete(project);
    send("init.unwatch", project);
  };
}

/** Keeps the project's base watched while the view is mounted; nothing for null. */
export function useInitWatch(project: string | null): void {
  useEffect(() => (project === null ? undefined : holdInitWatch(project)), [project]);
}

/** Asks a restarted core to watch again every path that views still watch. */
export function resendInitWatches(): void {
  for (const project of watchCounts.keys()) send("init.watch", project);
}
