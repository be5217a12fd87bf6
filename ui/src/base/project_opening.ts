// Opening another project and starting git in the current one belong to the workbench's project
// flow, which ends conversations and reloads every area's side of the project; an area asks for
// them here, and the workbench installs the flow at start.
import type { ProjectInfo } from "./store_state";

export interface ProjectOpening {
  /** Shows the folder in this window once the user may leave the current project; null when it did not. */
  openProject(path: string): Promise<ProjectInfo | null>;
  /** Runs `git init` in the current project; null when it failed. */
  initGitInCurrentProject(): Promise<ProjectInfo | null>;
}

let installed: ProjectOpening;

export function installProjectOpening(opening: ProjectOpening): void {
  installed = opening;
}

export function openProject(path: string): Promise<ProjectInfo | null> {
  return installed.openProject(path);
}

export function initGitInCurrentProject(): Promise<ProjectInfo | null> {
  return installed.initGitInCurrentProject();
}
