// The end of a planning: the phases of its document and the way to build them now.
import { useEffect, useState } from "react";
import { errorText } from "../base/adapter";
import { SlashBreaks } from "../base/controls/SlashBreaks";
import { Button } from "../base/dialogs/Button";
import { openRunDoc } from "../base/navigation";
import { useUiState } from "../base/store";
import { plural, translate } from "../base/translate";
import { type DocumentPhase, parsePhases, RunEstimateView, useRunEstimate } from "../runs";
import { documentPath, readDocument } from "./conversation_documents";

interface Props {
  project: string;
  phasesPath: string;
  revision: unknown;
}

type Reading = { status: "loading" } | { status: "error"; message: string } | { status: "ready"; phases: DocumentPhase[] };

export function PlanReadyCard({ project, phasesPath, revision }: Props) {
  const technical = useUiState((state) => state.ui.technicalDetails);
  const [reading, setReading] = useState<Reading>({ status: "loading" });
  const estimate = useRunEstimate(project, reading.status === "ready" && reading.phases.length > 0 ? reading.phases.length : null);

  useEffect(() => {
    let current = true;
    setReading({ status: "loading" });
    readDocument(documentPath(project, phasesPath)).then(
      (text) => current && setReading({ status: "ready", phases: parsePhases(text) }),
      (error) => current && setReading({ status: "error", message: errorText(error) }),
    );
    return () => {
      current = false;
    };
  }, [project, phasesPath, revision]);

  return (
    <section className="plan-ready card border rounded-sm" data-testid="plan-ready-card" aria-label={translate("conv.plan.title")}>
      <h3 className="text-13 font-semibold">{translate("conv.plan.title")}</h3>
      {reading.status === "loading" && <p className="text-12 text-3">{translate("conv.plan.reading")}</p>}
      {reading.status === "error" && (
        <p className="text-12 text-danger" role="alert">
          {translate("conv.plan.readFailed", { message: reading.message })}
        </p>
      )}
      {reading.status === "ready" && reading.phases.length === 0 && <p className="text-12 text-3">{translate("conv.plan.empty")}</p>}
      {reading.status === "ready" && reading.phases.length > 0 && (
        <ol className="plan-phases" aria-label={translate("conv.plan.phases")}>
          {reading.phases.map((phase) => (
            <li key={`${phase.num}-${phase.title}`} className="plan-phase">
              <span>{translate("conv.plan.phase", { num: phase.num, title: phase.title })}</span>
              <span className="text-11.5 text-3">{plural("conv.plan.tasks", phase.tasks)}</span>
            </li>
          ))}
        </ol>
      )}
      {estimate && <RunEstimateView estimate={estimate} />}
      <div className="card-actions">
        <Button variant="primary" data-testid="plan-ready-build" onClick={() => openRunDoc(phasesPath)}>
          {translate("conv.plan.build")}
        </Button>
        {technical && <span className="chip font-mono text-11">{translate("conv.plan.term")}</span>}
        <span className="plan-path font-mono text-11 text-3">
          <SlashBreaks text={phasesPath} />
        </span>
      </div>
    </section>
  );
}
