// The sidebar: the view of the activity bar's current tab (files, search; git is the git views'),
// for the current project. Without a project it names the reason.
import { lazy, Suspense } from "react";
import { SearchView } from "../../search/SearchView";
import { NoGitWarning } from "../main/NoGitWarning";
import { FilesTab } from "../../workspace/FilesTab";
import { useUiState } from "../store";
import { translate } from "../translate";
import { PanelHeader } from "./PanelActions";

// The git views are loaded when the git tab is first opened.
const GitTab = lazy(() => import("../../git/GitTab").then((module) => ({ default: module.GitTab })));

export function SidebarPanel() {
  const project = useUiState((state) => state.project.current?.path ?? null);
  const tab = useUiState((state) => state.ui.sidebarTab);
  const hasGit = useUiState((state) => state.project.current?.hasGit ?? false);
  const view = tab === "search" || tab === "git" ? tab : "files";
  return (
    <section className="sidebar-panel" aria-label={translate("layout.sidebar")} data-sidebar-view={view}>
      <PanelHeader title={translate(`area.${view}`)} panel="sidebar" />
      {project === null && <p className="panel-empty text-3">{translate("project.none.reason")}</p>}
      {project !== null && view === "files" && <FilesTab key={project} root={project} />}
      {project !== null && view === "search" && <SearchView key={project} root={project} />}
      {project !== null && view === "git" && (hasGit ? <Suspense fallback={null}><GitTab key={project} root={project} /></Suspense> : <NoGitWarning />)}
    </section>
  );
}
