// Loading a project's worktree availability and list into the `worktrees` slice; answers for a
// project that is no longer the window's are dropped.
import { errorText, invokeCommand } from "../base/adapter";
import { uiStore } from "../base/store";
import type { WorktreeAvailability, WorktreeRecord } from "./worktree_types";

export const currentProject = (): string | null => uiStore.getState().project.current?.path ?? null;
export const isCurrent = (project: string) => currentProject() === project;

export async function refreshWorktreeAvailability(project: string | null = currentProject()): Promise<WorktreeAvailability | null> {
  if (project === null) return null;
  let availability: WorktreeAvailability | null = null;
  try {
    availability = await invokeCommand<WorktreeAvailability | null>("worktree_availability", { project });
  } catch {
    availability = null;
  }
  if (isCurrent(project)) {
    uiStore.setSlice("worktrees", { availability });
    if (availability?.available === false) uiStore.setSlice("ui", { runInWorktree: false, sessionInWorktree: false });
  }
  return availability;
}

let loadsStarted = 0;
let newestApplied = 0;

/**
 * Loads the project's worktree list into the slice and answers it. Loads may overlap (a finished
 * run's notice and the list opening both ask); an answer older than one already applied is
 * dropped from the slice, since it can describe folders that are gone since.
 */
export async function loadWorktrees(project: string | null = currentProject()): Promise<WorktreeRecord[]> {
  if (project === null) return [];
  const load = ++loadsStarted;
  const applies = () => isCurrent(project) && load > newestApplied;
  uiStore.setSlice("worktrees", { loading: true });
  try {
    const items = (await invokeCommand<WorktreeRecord[] | null>("worktree_list", { project })) ?? [];
    if (applies()) {
      newestApplied = load;
      uiStore.setSlice("worktrees", { items, error: null });
    }
    return items;
  } catch (error) {
    if (applies()) {
      newestApplied = load;
      uiStore.setSlice("worktrees", { error: errorText(error) });
    }
    return [];
  } finally {
    if (load === loadsStarted) uiStore.setSlice("worktrees", { loading: false });
  }
}
