// The sidebar: the view of the activity bar's current tab. Without a project it names the reason.
import { useUiState } from "../store";
import { translate } from "../translate";
import { PanelHeader } from "./PanelActions";

export function SidebarPanel() {
  const hasProject = useUiState((state) => state.project.current !== null);
  const tab = useUiState((state) => state.ui.sidebarTab);
  const view = tab === "search" || tab === "git" ? tab : "files";
  return (
    <section className="sidebar-panel" aria-label={translate("layout.sidebar")} data-sidebar-view={view}>
      <PanelHeader title={translate(`area.${view}`)} panel="sidebar" />
      {!hasProject && <p className="panel-empty text-3">{translate("project.none.reason")}</p>}
    </section>
  );
}
