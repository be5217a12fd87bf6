// The project base's four steps with their status, the next step highlighted, and the button
// that starts the `init` conversation.
import { useId } from "react";
import { Button } from "../../base/dialogs/Button";
import { SlashBreaks } from "../../base/controls/SlashBreaks";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { baseCause, baseStepTitle, defaultInitSteps, nextInitStepIndex, readInitSteps, type InitStep } from "../../conversations";
import { useInitWatch } from "./init_watch";
import { useBaseStart } from "./useBaseStart";

const STATUS_TONES: Record<string, string> = { presente: "success", ausente: "secondary", stale: "warning" };

function StepStatus({ step, known }: { step: InitStep; known: boolean }) {
  const technical = useUiState((state) => state.ui.technicalDetails);
  if (!known) return <span className="base-step-status text-3">…</span>;
  const tone = STATUS_TONES[step.status] ?? "plain";
  let text = step.status;
  if (step.status === "presente") text = translate("home.base.status.presente");
  else if (step.status === "ausente") text = translate("home.base.status.ausente");
  else if (step.status === "presente (sem stamp)") text = translate("home.base.status.semStamp");
  else if (step.status === "stale") text = translate("glossary.stale");
  return (
    <span className={`base-step-status base-tone-${tone}`} data-status={step.status}>
      {text}
      {step.status === "stale" && technical && (
        <span className="base-tech-chip font-mono" aria-label={translate("techTerm.label", { term: "stale" })}>
          stale
        </span>
      )}
    </span>
  );
}

export function ProjectBaseSteps({ header = true }: { header?: boolean }) {
  const project = useUiState((state) => state.project.current?.path ?? null);
  const reported = useUiState((state) => state.project.initSteps);
  const technical = useUiState((state) => state.ui.technicalDetails);
  const { reason, start } = useBaseStart();
  const headingId = useId();
  useInitWatch(project);
  const report = readInitSteps(reported);
  const known = report !== null;
  const steps = report ?? defaultInitSteps();
  const next = known ? nextInitStepIndex(steps) : null;
  const complete = known && next === null;
  return (
    <section
      className="base-steps"
      aria-labelledby={header ? headingId : undefined}
      aria-label={header ? undefined : translate("home.base.title")}
      data-testid="project-base-steps"
    >
      {header && (
        <h2 id={headingId} className="text-13 font-semibold text-strong">
          {translate("home.base.title")}
        </h2>
      )}
      <p className="text-12 text-2">{translate("home.base.intro")}</p>
      {!known && (
        <p role="status" aria-busy="true" className="text-12 text-3">
          {translate("home.base.status.loading")}
        </p>
      )}
      <ol className="base-step-list" aria-label={translate("home.base.steps")}>
        {steps.map((step, index) => {
          const title = baseStepTitle(step.id);
          const current = index === next;
          return (
            <li
              key={`${step.id}-${index}`}
              className={current ? "base-step base-step-current" : "base-step"}
              aria-label={translate("home.base.step.label", { n: index + 1, title })}
              aria-current={current ? "step" : undefined}
            >
              <span className="base-step-badge" aria-hidden="true">
                {index + 1}
              </span>
              <span className="base-step-title">
                <span className="text-strong">{title}</span>
                {technical && <span className="base-step-file font-mono text-3"><SlashBreaks text={step.file} /></span>}
              </span>
              <span className="base-step-side">
                <StepStatus step={step} known={known} />
                {known && step.status === "stale" && (
                  <>
                    <span className="text-11.5 text-3">{baseCause(step)}</span>
                    <Button reason={reason} aria-label={translate("home.base.update.label", { title })} onClick={start}>
                      {translate("home.base.update")}
                    </Button>
                  </>
                )}
              </span>
            </li>
          );
        })}
      </ol>
      {complete && <p className="text-12 text-2">{translate("home.base.complete")}</p>}
      {next !== null && (
        <p className="text-12 text-2">{translate("home.base.next.hint", { title: baseStepTitle(steps[next].id) })}</p>
      )}
      <div>
        <Button variant={complete ? "secondary" : "primary"} reason={reason} showReason onClick={start}>
          {complete ? translate("home.base.rerun") : translate("home.base.next")}
        </Button>
      </div>
    </section>
  );
}
