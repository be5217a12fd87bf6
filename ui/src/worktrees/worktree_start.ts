// Starting a build or a conversation in a new worktree: one creation of each kind at a time; the
// created folder becomes the project of the run or the session.
import type { ConversationTab } from "./execution_views";
import { errorText } from "../base/adapter";
import { uiStore } from "../base/store";
import { createWorktree } from "./worktree_actions";
import { registerWorktreeExecution, showWorktreeExecution } from "./worktree_executions";
import { worktreeSlug } from "./worktree_rules";

let creatingRun = false;
let creatingSession = false;

/** The folder the run starts in, or null when none was made (another creation runs, or it failed). */
export async function startRunInWorktree(project: string, doc: string | null): Promise<string | null> {
  if (creatingRun) return null;
  creatingRun = true;
  try {
    const record = await createWorktree(project, "run", worktreeSlug("run", doc ?? ""), doc);
    registerWorktreeExecution(record.path, { mainProject: project, worktreeId: record.id, branch: record.branch });
    showWorktreeExecution(record.path, "run");
    return record.path;
  } catch (error) {
    const reason = errorText(error);
    uiStore.setSlice("worktrees", { error: reason });
    uiStore.setSlice("run", { starting: false, blocked: { type: "run.blocked", project, reason } });
    return null;
  } finally {
    creatingRun = false;
  }
}

/** The folder and tab worktree of a conversation started in a new worktree, or null when none was made. */
export async function startSessionInWorktree(
  project: string,
  command: string,
): Promise<{ path: string; worktree: NonNullable<ConversationTab["worktree"]> } | null> {
  if (creatingSession) return null;
  creatingSession = true;
  try {
    const record = await createWorktree(project, "session", command);
    const worktree = { mainProject: project, worktreeId: record.id, branch: record.branch };
    registerWorktreeExecution(record.path, worktree);
    return { path: record.path, worktree };
  } catch (error) {
    uiStore.setSlice("worktrees", { error: errorText(error) });
    return null;
  } finally {
    creatingSession = false;
  }
}
