// The window's project as the interface holds it: applying a project to the store, loading the
// current and recent projects, and following `project://opened`.
import { endConversations, liveConversations } from "../conversations/conversation_end";
import { resetTabs } from "../conversations/tabs";
import { coreRequest } from "../base/core/core_client";
import { invokeCommand, listenOwnWindow } from "../base/adapter";
import { applyStartMode } from "../base/profile";
import { uiStore } from "../base/store";
import type { ProjectInfo } from "../base/store_state";
import { initialGitSlice } from "../git";
import { initialStoreState } from "./initial_state";
import { translate } from "../base/translate";
import { showMainTree } from "../worktrees/worktree_executions";
import { loadWorktrees, refreshWorktreeAvailability } from "../worktrees/worktree_loads";

function isProjectInfo(value: unknown): value is ProjectInfo {
  const info = value as ProjectInfo | null;
  return !!info && typeof info.path === "string" && typeof info.hasGit === "boolean";
}

// What the window shows when the open under way makes a project its own, in place of the start
// mode. The project may arrive through the open's answer or through `project://opened`, in either
// order, so the choice is made before the open starts and used once, by whichever arrives first.
let landing: (() => void) | null = null;

/** Sets (or, with null, forgets) what the next project this window takes shows instead of the start mode. */
export function setProjectLanding(show: (() => void) | null): void {
  landing = show;
}

/** The landing not yet used, which is forgotten. */
export function takeProjectLanding(): (() => void) | null {
  const show = landing;
  landing = null;
  return show;
}

/** Clears what belongs to the window's previous project: editor, git, files, Trello, conversations. */
function resetProjectBoundState(): void {
  const running = liveConversations();
  for (const { appSessionId, project } of running) {
    coreRequest({ type: "session.cancel", sessionId: appSessionId, project }).catch(() => undefined);
  }
  endConversations(running, null);
  resetTabs();
  const fresh = initialStoreState();
  uiStore.setState({ editor: fresh.editor, git: initialGitSlice(), files: fresh.files, trello: fresh.trello });
}

/** The worktree availability of the project and, with git, its worktree list. */
export function refreshProjectSide(project: ProjectInfo | null): void {
  if (!project) return;
  void refreshWorktreeAvailability(project.path);
  if (project.hasGit) void loadWorktrees(project.path);
}

/** Makes the project (or none) this window's project. Applying the same project again changes nothing but the title. */
export function applyProject(project: ProjectInfo | null): void {
  const previous = uiStore.getState().project.current;
  const changed = (previous?.path ?? null) !== (project?.path ?? null);
  if (changed) resetProjectBoundState();
  uiStore.setSlice("project", {
    current: project,
    currentKnown: true,
    error: null,
    ...(changed ? { testCmd: null, stackRule: null, initSteps: null } : {}),
  });
  if (changed) {
    uiStore.setSlice("worktrees", { items: [], availability: null, integrateResult: null, error: null });
    showMainTree("run");
    if (project) (takeProjectLanding() ?? applyStartMode)();
  }
  document.title = project ? `${project.path} \u2014 ${translate("app.name")}` : translate("app.name");
}

/** `projects_recent` into `project.recent` (paths, newest first; null counts as empty). */
export async function loadRecentProjects(): Promise<string[]> {
  const answer = await invokeCommand<Array<{ path: string }> | null>("projects_recent");
  const recent = (answer ?? []).map((entry) => entry.path).filter((path) => typeof path === "string");
  uiStore.setSlice("project", { recent });
  return recent;
}

/** `project_current`; a project that comes back becomes the window's project. Answered or failed, the window then knows what it holds. */
export async function loadCurrentProject(): Promise<ProjectInfo | null> {
  let answer: unknown;
  try {
    answer = await invokeCommand("project_current");
  } finally {
    uiStore.setSlice("project", { currentKnown: true });
  }
  if (!isProjectInfo(answer)) return null;
  applyProject(answer);
  refreshProjectSide(answer);
  return answer;
}

/** Follows `project://opened` on this window; resolves with the function that stops it. */
export function listenProjectOpened(): Promise<() => void> {
  return listenOwnWindow("project://opened", (payload) => {
    if (!isProjectInfo(payload)) return;
    applyProject(payload);
    refreshProjectSide(payload);
    loadRecentProjects().catch(() => undefined);
  });
}
