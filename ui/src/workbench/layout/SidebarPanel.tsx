// The sidebar: the view of the activity bar's current tab (files, search; git is the git views'),
// for the current project. Without a project it names the reason.
import { lazy, Suspense, useEffect } from "react";
import { lazyPanel, preloadPanels } from "../../base/lazy_panel";
import { NoGitWarning } from "../../git/NoGitWarning";
import { PanelLoading } from "../main/PanelLoading";
import { preloadWhenIdle } from "../../base/preload_when_idle";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { PanelHeader } from "./PanelActions";

// The files view mounts as soon as a project is open, even while the sidebar is hidden, so its
// module loads then, after the first screen; the search view's module is fetched once the page is
// idle.
const FilesTab = lazyPanel(() => import("../../workspace/FilesTab").then((module) => module.FilesTab), <PanelLoading />);
const SearchView = lazyPanel(() => import("../../search/SearchView").then((module) => module.SearchView), <PanelLoading />);
/** Starts loading the files view, which mounts with the project, so it is ready when it opens. */
export function preloadFilesView(): void {
  preloadPanels(FilesTab);
}

// The git views are loaded when the git tab is first opened.
const GitSidebarTab = lazy(() => import("./GitSidebarTab").then((module) => ({ default: module.GitSidebarTab })));

export function SidebarPanel() {
  const project = useUiState((state) => state.project.current?.path ?? null);
  const tab = useUiState((state) => state.ui.sidebarTab);
  const hasGit = useUiState((state) => state.project.current?.hasGit ?? false);
  const view = tab === "search" || tab === "git" ? tab : "files";
  useEffect(() => preloadWhenIdle(SearchView.preload), []);
  return (
    <section className="sidebar-panel" aria-label={translate("layout.sidebar")} data-sidebar-view={view}>
      <PanelHeader title={translate(`area.${view}`)} panel="sidebar" />
      {project === null && <p className="panel-empty text-3">{translate("project.none.reason")}</p>}
      {project !== null && view === "files" && <FilesTab.Component key={project} root={project} />}
      {project !== null && view === "search" && <SearchView.Component key={project} root={project} />}
      {project !== null && view === "git" && (hasGit ? <Suspense fallback={null}><GitSidebarTab key={project} root={project} /></Suspense> : <NoGitWarning />)}
    </section>
  );
}
