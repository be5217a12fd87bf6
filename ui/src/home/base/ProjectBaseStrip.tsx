// The compact project base strip of the home screen: one line with the base's state, the button
// that starts the `init` conversation at the next step, the details toggle and the dismissal.
import { useEffect, useId, useState } from "react";
import { Button } from "../../base/dialogs/Button";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { dismissBase, loadBaseDismissed } from "./base_dismissal";
import { baseSummary, readInitSteps, stripText } from "../../conversations";
import { ProjectBaseSteps } from "./ProjectBaseSteps";
import { useInitWatch } from "./init_watch";
import { useBaseStart } from "./useBaseStart";

export function ProjectBaseStrip() {
  const project = useUiState((state) => state.project.current?.path ?? null);
  const reported = useUiState((state) => state.project.initSteps);
  const dismissed = useUiState((state) => (project === null ? false : state.ui.baseDismissed[project] === true));
  const { reason, start } = useBaseStart();
  const [toggled, setToggled] = useState<boolean | null>(null);
  const detailsId = useId();
  useInitWatch(project);

  useEffect(() => {
    if (project !== null) loadBaseDismissed(project).catch(() => undefined);
  }, [project]);

  if (dismissed) return null;
  const summary = baseSummary(readInitSteps(reported));
  const warning = summary.kind === "stale" || summary.kind === "missing";
  const expanded = toggled ?? (summary.kind === "missing" && summary.ready === 0);
  return (
    <section
      className={warning ? "base-strip base-strip-warning" : "base-strip"}
      aria-label={translate("home.base.title")}
      data-state={summary.kind}
      data-testid="project-base-strip"
    >
      <div className="base-strip-row">
        <span className="base-strip-icon" aria-hidden="true">
          {summary.kind === "ready" ? "✓" : warning ? "!" : "…"}
        </span>
        <span className="base-strip-text">
          <span className="font-semibold text-strong">{translate("home.base.title")}</span>
          {" · "}
          <span data-testid="project-base-strip-text">{stripText(summary)}</span>
        </span>
        {warning && (
          <Button variant="primary" reason={reason} onClick={start}>
            {summary.kind === "stale" ? translate("home.base.update") : translate("home.base.next")}
          </Button>
        )}
        <Button variant="ghost" aria-expanded={expanded} aria-controls={detailsId} onClick={() => setToggled(!expanded)}>
          {expanded ? translate("home.base.strip.hide") : translate("home.base.strip.show")}
        </Button>
        {project !== null && (
          <Button
            variant="ghost"
            className="icon-button"
            aria-label={translate("home.base.dismiss")}
            title={translate("home.base.dismiss.hint")}
            onClick={() => void dismissBase(project)}
          >
            <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
              <path d="M3 3l8 8M11 3l-8 8" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" />
            </svg>
          </Button>
        )}
      </div>
      <div id={detailsId} hidden={!expanded}>
        {expanded && (
          <>
            <hr className="base-strip-separator" />
            <ProjectBaseSteps header={false} />
          </>
        )}
      </div>
    </section>
  );
}
