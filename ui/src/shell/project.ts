// The window's project as the interface holds it: applying a project to the store, loading the
// current and recent projects, and following `project://opened`.
import { emptySession, initialTabs, type ConversationTab, type SessionState } from "../conversations/session_state";
import { invokeCommand, listenOwnWindow } from "./adapter";
import { applyStartMode } from "./profile";
import { refreshProjectSide } from "./project_flow";
import { uiStore } from "./store";
import { initialGitSlice, initialStoreState, type ProjectInfo } from "./store_state";
import { translate } from "./translate";

function isProjectInfo(value: unknown): value is ProjectInfo {
  const info = value as ProjectInfo | null;
  return !!info && typeof info.path === "string" && typeof info.hasGit === "boolean";
}

/** Every conversation that runs or is starting, with the ids the core needs to cancel it. */
function runningConversations(tabs: ConversationTab[], activeId: string, active: SessionState) {
  const running: Array<{ sessionId: string; project: string }> = [];
  for (const tab of tabs) {
    const session = tab.id === activeId ? active : tab.session;
    if (!session || !(session.active || session.starting)) continue;
    const project = session.project ?? tab.project;
    if (session.appSessionId && project) running.push({ sessionId: session.appSessionId, project });
  }
  return running;
}

/** Clears what belongs to the window's previous project: editor, git, files, Trello, conversations. */
function resetProjectBoundState(): void {
  const state = uiStore.getState();
  for (const { sessionId, project } of runningConversations(state.tabs.items, state.tabs.activeId, state.session)) {
    invokeCommand("core_request", { payload: { type: "session.cancel", sessionId, project } }).catch(() => undefined);
  }
  const fresh = initialStoreState();
  const tabs = initialTabs();
  tabs.items[0].commandScreen = state.ui.commandScreen;
  tabs.items[0].engine = state.ui.sessionEngine as ConversationTab["engine"];
  uiStore.setState({
    editor: fresh.editor,
    git: initialGitSlice(),
    files: fresh.files,
    trello: fresh.trello,
    tabs,
    session: emptySession(),
  });
}

/** Makes the project (or none) this window's project. Applying the same project again changes nothing but the title. */
export function applyProject(project: ProjectInfo | null): void {
  const previous = uiStore.getState().project.current;
  const changed = (previous?.path ?? null) !== (project?.path ?? null);
  if (changed) resetProjectBoundState();
  uiStore.setSlice("project", {
    current: project,
    error: null,
    ...(changed ? { testCmd: null, stackRule: null, initSteps: null } : {}),
  });
  if (changed) {
    uiStore.setSlice("worktrees", { items: [], availability: null, integrateResult: null, error: null });
    if (project) applyStartMode();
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

/** `project_current`; a project that comes back becomes the window's project. */
export async function loadCurrentProject(): Promise<ProjectInfo | null> {
  const answer = await invokeCommand("project_current");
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
