// Choosing, opening, creating and forgetting projects from the interface. The backend decides
// which window shows a folder; this window applies a project only when it is the one that got it.
import { focusCommandScreen, goToMode, showHome } from "../base/navigation";
import { errorText, invokeCommand, pickFolder } from "../base/adapter";
import { applyProject, loadRecentProjects, refreshProjectSide, setProjectLanding, takeProjectLanding } from "./project";
import { uiStore } from "../base/store";
import type { ProjectInfo } from "../base/store_state";
import { translate } from "../base/translate";
import { mayLeaveProject } from "../workspace/unsaved_prompt";

export interface OpenAnswer {
  target: "current" | "existing" | "new";
  project: ProjectInfo | null;
}

export type NewIdeaResult =
  | { status: "cancelled" }
  | { status: "refused"; message: string }
  | { status: "failed" }
  | { status: "created"; project: ProjectInfo };

export function isCurrentProject(path: string): boolean {
  return uiStore.getState().project.current?.path === path;
}

/**
 * Asks the backend to show the folder; this window takes it only when the answer is "current".
 * With unsaved files open, the user is asked first; declining changes nothing. `landing`, when
 * given, is what the window shows once the folder becomes its project, instead of the start mode:
 * it runs as the project is applied, so no other screen is drawn first.
 */
export async function openProject(path: string, landing: (() => void) | null = null): Promise<ProjectInfo | null> {
  if (!isCurrentProject(path) && !(await mayLeaveProject())) return null;
  uiStore.setSlice("project", { opening: true, error: null });
  setProjectLanding(landing);
  try {
    const answer = await invokeCommand<OpenAnswer | null>("project_open_window", { path });
    if (!answer?.project) throw path;
    if (answer.target === "current") {
      applyProject(answer.project);
      refreshProjectSide(answer.project);
      // Still unused when the folder already was this window's project.
      takeProjectLanding()?.();
    }
    await loadRecentProjects().catch(() => undefined);
    return answer.project;
  } catch (error) {
    uiStore.setSlice("project", { error: translate("project.error", { message: errorText(error) }) });
    return null;
  } finally {
    setProjectLanding(null);
    uiStore.setSlice("project", { opening: false });
  }
}

export async function chooseAndOpenProject(landing: (() => void) | null = null): Promise<ProjectInfo | null> {
  const folder = await pickFolder(translate("project.openDialogTitle"));
  return folder === null ? null : openProject(folder, landing);
}

/** Forgets a recent project; a failed removal changes nothing and shows nothing. */
export async function removeRecentProject(path: string): Promise<void> {
  try {
    await invokeCommand("projects_remove", { path });
  } catch {
    return;
  }
  uiStore.setSlice("project", (project) => ({ recent: project.recent.filter((recent) => recent !== path) }));
  await loadRecentProjects().catch(() => undefined);
}

/** Runs `git init` in the current project; the project then counts as having git. */
export async function initGitInCurrentProject(): Promise<ProjectInfo | null> {
  const current = uiStore.getState().project.current;
  if (!current) return null;
  uiStore.setSlice("project", { gitInitRunning: true, error: null });
  try {
    const answer = await invokeCommand<ProjectInfo | null>("project_git_init", { path: current.path });
    const project = answer ?? { ...current, hasGit: true };
    applyProject(project);
    refreshProjectSide(project);
    return project;
  } catch (error) {
    uiStore.setSlice("project", { error: translate("project.gitInitError", { message: errorText(error) }) });
    return null;
  } finally {
    uiStore.setSlice("project", { gitInitRunning: false });
  }
}

export function startDescribeConversation(): void {
  focusCommandScreen("init");
  goToMode("conversar");
}

/**
 * Creates a folder named `name` where the user chooses, opens it and prepares git; in this window
 * it then starts the project description. An opening in another window does not rebind this one.
 */
export async function startNewIdea(name: string): Promise<NewIdeaResult> {
  const trimmed = name.trim();
  if (trimmed === "") return { status: "cancelled" };
  const parent = await pickFolder(translate("welcome.new.parentDialogTitle"));
  if (parent === null) return { status: "cancelled" };
  let folder: string;
  try {
    const created = await invokeCommand<unknown>("fs_create_dir", { root: parent, parent, name: trimmed });
    folder = typeof created === "string" && created !== "" ? created : `${parent.replace(/[\\/]+$/, "")}/${trimmed}`;
  } catch (error) {
    const message = translate("welcome.new.refused", { message: errorText(error) });
    uiStore.setSlice("project", { error: message });
    return { status: "refused", message };
  }
  const opened = await openProject(folder);
  if (!opened) return { status: "failed" };
  if (isCurrentProject(opened.path)) {
    const withGit = (await initGitInCurrentProject()) ?? opened;
    startDescribeConversation();
    return { status: "created", project: withGit };
  }
  try {
    const answer = await invokeCommand<ProjectInfo | null>("project_git_init", { path: opened.path });
    return { status: "created", project: answer ?? { ...opened, hasGit: true } };
  } catch (error) {
    uiStore.setSlice("project", { error: translate("project.gitInitError", { message: errorText(error) }) });
    return { status: "created", project: opened };
  }
}

/** Opens a folder the user chooses; when it becomes this window's project, the project description starts. */
export async function openEmptyFolderAndDescribe(): Promise<ProjectInfo | null> {
  return chooseAndOpenProject(startDescribeConversation);
}

/** Opens a folder the user chooses; when it becomes this window's project, the Home shows its Trello board. */
export async function openFolderForTrello(): Promise<ProjectInfo | null> {
  return chooseAndOpenProject(() => showHome("board"));
}
