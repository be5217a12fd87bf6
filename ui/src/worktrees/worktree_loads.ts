// Loading a project's worktree availability and list into the `worktrees` slice; answers for a
// project that is no longer the window's are dropped.
import { errorText, invokeCommand } from "../shell/adapter";
import { uiStore } from "../shell/store";

const isCurrent = (project: string) => uiStore.getState().project.current?.path === project;

export async function refreshWorktreeAvailability(project: string): Promise<void> {
  let availability: unknown = null;
  try {
    availability = await invokeCommand("worktree_availability", { project });
  } catch {
    availability = null;
  }
  if (isCurrent(project)) uiStore.setSlice("worktrees", { availability });
}

export async function loadWorktrees(project: string): Promise<void> {
  uiStore.setSlice("worktrees", { loading: true });
  try {
    const items = await invokeCommand<unknown[] | null>("worktree_list", { project });
    if (isCurrent(project)) uiStore.setSlice("worktrees", { items: items ?? [], error: null });
  } catch (error) {
    if (isCurrent(project)) uiStore.setSlice("worktrees", { error: errorText(error) });
  } finally {
    uiStore.setSlice("worktrees", { loading: false });
  }
}
