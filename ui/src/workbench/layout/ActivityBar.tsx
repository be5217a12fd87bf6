// The narrow vertical tab list at the left edge: which view the sidebar shows, and a second click
// on the current tab hides the sidebar.
import { setSidebarTab } from "../../base/navigation";
import { changeCount } from "../../base/selectors";
import { uiStore, useUiState } from "../../base/store";
import type { UiSlice } from "../../base/store_state";
import { translate } from "../../base/translate";
import { useLayout } from "../../base/layout/LayoutProvider";

const VIEWS: ReadonlyArray<UiSlice["sidebarTab"]> = ["files", "search", "git"];

const ICONS: Record<UiSlice["sidebarTab"], string> = {
  files: "M4 2.5h6l3 3v10H4z M10 2.5v3h3",
  search: "M8 3.5a4 4 0 1 1 0 8a4 4 0 0 1 0-8z M11 11l3.5 3.5",
  git: "M6 3v12 M6 9c5 0 6-2 6-4.5 M12 2.5a1.5 1.5 0 1 1 0 3a1.5 1.5 0 0 1 0-3z M6 13.5a1.5 1.5 0 1 1 0 3a1.5 1.5 0 0 1 0-3z",
};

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
            <svg className="activity-icon" width="18" height="18" viewBox="0 0 18 18" aria-hidden="true">
              <path d={ICONS[view]} fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinejoin="round" />
            </svg>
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
