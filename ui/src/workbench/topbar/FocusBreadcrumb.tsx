// Where the focused panel lies while focus mode is on, with the way out.
import { Fragment } from "react";
import { useLayout } from "../../base/layout/LayoutProvider";
import { panelName } from "../layout/PanelActions";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { pathName } from "./path_name";

const SCREEN_NAMES = { project: "nav.project", painel: "nav.painel", settings: "settings.title" } as const;

export function FocusBreadcrumb() {
  const { controller, focused } = useLayout();
  const project = useUiState((state) => state.project.current);
  const screen = useUiState((state) => state.screen);
  if (!focused) return null;
  const items = [
    ...(project ? [pathName(project.path)] : []),
    translate(SCREEN_NAMES[screen]),
    panelName(focused),
  ];
  const terminal = focused === "terminal";
  return (
    <div className="focus-breadcrumb" data-topbar="focus" data-testid="focus-breadcrumb">
      <nav aria-label={translate("focus.breadcrumb")}>
        <ol className="focus-trail">
          {items.map((item, index) => (
            <Fragment key={index}>
              {index > 0 && (
                <li className="focus-separator text-3" data-testid="focus-breadcrumb-separator" aria-hidden="true">
                  ›
                </li>
              )}
              <li aria-current={index === items.length - 1 ? "location" : undefined}>{item}</li>
            </Fragment>
          ))}
        </ol>
      </nav>
      <span className="focus-pill rounded-full bg-accent-soft-bg text-accent-soft-fg text-11.5" data-testid="focus-pill" role="status">
        <span data-testid="focus-pill-text">{translate(terminal ? "focus.pill.terminal" : "focus.pill")}</span>
      </span>
      {terminal && (
        <button
          type="button"
          className="btn btn-ghost"
          data-testid="focus-exit"
          aria-label={translate("focus.exit")}
          title={translate("focus.exit.title")}
          onClick={controller.exitFocus}
        >
          {translate("focus.exit")}
        </button>
      )}
    </div>
  );
}
