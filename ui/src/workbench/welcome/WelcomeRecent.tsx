// The recent projects, each with where its last build stopped, and a menu to forget one.
import { useEffect, useRef, useState } from "react";
import { runStatusOf, useRunHistory } from "../../runs/run_history";
import { RunStatusBadge } from "../../runs/RunStatusBadge";
import { openProject, removeRecentProject } from "../project_flow";
import { usePopupPlacement } from "../../base/controls/usePopupPlacement";
import { useUiState } from "../../base/store";
import { pathName } from "../topbar/path_name";
import { translate } from "../../base/translate";
import { lastRunByProject, whereStopped } from "./welcome_model";

function RecentOptions({ name, path }: { name: string; path: string }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const item = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  usePopupPlacement(menu, open, { anchor: button, align: "end" });
  useEffect(() => {
    if (open) item.current?.focus();
  }, [open]);
  const close = () => {
    setOpen(false);
    button.current?.focus();
  };
  return (
    <div className="recent-options">
      <button
        ref={button}
        type="button"
        className="btn btn-ghost icon-button"
        aria-label={translate("welcome.recent.options", { name })}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        ⋯
      </button>
      {open && (
        <div
          ref={menu}
          className="recent-menu bg-card border rounded-card"
          role="menu"
          onKeyDown={(event) => {
            if (event.key === "Escape") {
              event.preventDefault();
              event.stopPropagation();
              close();
            }
          }}
        >
          <button
            ref={item}
            type="button"
            role="menuitem"
            className="project-menu-item"
            onClick={() => {
              setOpen(false);
              void removeRecentProject(path);
            }}
          >
            {translate("welcome.recent.remove")}
          </button>
        </div>
      )}
    </div>
  );
}

export function WelcomeRecent() {
  const recent = useUiState((state) => state.project.recent);
  const opening = useUiState((state) => state.project.opening);
  const history = useRunHistory(null);
  const lastRuns = lastRunByProject(history?.runs ?? []);
  return (
    <section className="welcome-recent bg-panel border rounded-card" data-testid="welcome-recent" aria-labelledby="welcome-recent-title">
      <h3 id="welcome-recent-title" className="text-13 font-semibold text-strong">
        {translate("welcome.recent.title")}
      </h3>
      {recent.length === 0 ? (
        <p className="text-3">{translate("welcome.recent.empty")}</p>
      ) : (
        <ul className="recent-list">
          {recent.map((path) => {
            const name = pathName(path);
            const run = lastRuns.get(path);
            return (
              <li key={path} className="recent-row" data-path={path}>
                <button
                  type="button"
                  className="recent-open"
                  title={path}
                  aria-label={translate("welcome.recent.open", { name })}
                  aria-disabled={opening || undefined}
                  onClick={() => {
                    if (!opening) void openProject(path);
                  }}
                >
                  <span className="recent-avatar rounded-sm bg-accent-soft-bg text-accent-soft-fg font-semibold" aria-hidden="true">
                    {name.slice(0, 1).toUpperCase()}
                  </span>
                  <span className="recent-text">
                    <span className="text-strong">{name}</span>
                    <span className="text-12 text-3" data-testid="welcome-recent-where">
                      {run ? translate("welcome.recent.where", { where: whereStopped(run.input) }) : translate("welcome.recent.never")}
                    </span>
                  </span>
                  {run && <RunStatusBadge status={runStatusOf(run)} />}
                </button>
                <RecentOptions name={name} path={path} />
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
