// The narrow vertical tab list at the left edge: which view the sidebar shows, and a second click
// on the current tab hides the sidebar.
import { setSidebarTab } from "../navigation";
import { changeCount } from "../selectors";
import { uiStore, useUiState } from "../store";
import type { UiSlice } from "../store_state";
import { translate } from "../translate";
import { useLayout } from "./LayoutProvider";

const VIEWS: ReadonlyArray<UiSlice["sidebarTab"]> = ["files", "search", "git"];

export function ActivityBar() {
  const { controller, layout } = useLayout();
  const tab = useUiState((state) => state.ui.sidebarTab);
  const changes = useUiState(changeCount);
  const sidebarVisible = !!layout && !layout.sidebar.collapsed;

  const choose = (view: UiSlice["sidebarTab"]) => {
    const wasCurrent = uiStore.getState().ui.sidebarTab === view;
    if (!wasCurrent) setSidebarTab(view);
    if (!sidebarVisible) controller.show("sidebar");
    else if (wasCurrent) controller.toggle("sidebar");
  };

  return (
    <div
      className="activity-bar bg-rail border-subtle"
      role="tablist"
      aria-orientation="vertical"
      aria-label={translate("sidebar.activity")}
      data-testid="activity-bar"
    >
      {VIEWS.map((view) => {
        const label = translate(`area.${view}`);
        const selected = tab === view && sidebarVisible;
        return (
          <button
            key={view}
            type="button"
            role="tab"
            className="activity-tab"
            aria-selected={selected}
            aria-label={label}
            title={label}
            data-view={view}
            onClick={() => choose(view)}
          >
            <span className="activity-icon" aria-hidden="true">
              {label.slice(0, 1)}
            </span>
            {view === "git" && changes > 0 && (
              <span
                className="activity-badge rounded-full bg-accent-fill text-on-accent text-11"
                data-testid="git-badge"
                aria-label={translate("activity.git.changes", { n: changes })}
              >
                {changes}
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}
