// One segment per phase, coloured by status, and the count of phases done.
import { translate } from "../base/translate";
import type { PhaseView } from "./run_view";

export function phaseStatusText(status: string): string {
  return translate(`run.phaseStatus.${status}`) || status;
}

export function PhaseBar({ phases, total, done }: { phases: readonly PhaseView[]; total: number; done: number }) {
  const segments = Array.from({ length: Math.max(total, phases.length) }, (_, i) => phases[i] ?? { num: i + 1, status: "pending" });
  return (
    <div className="phase-bar-block">
      <div className="phase-bar" data-testid="phase-bar">
        {segments.map((phase) => (
          <span
            key={phase.num}
            className="phase-bar-segment"
            data-status={phase.status}
            title={translate("run.phase.label", { n: phase.num, status: phaseStatusText(phase.status) })}
          />
        ))}
      </div>
      <p className="text-12 text-2" data-testid="phase-bar-count">
        {translate("run.bar.done", { done, total })}
      </p>
    </div>
  );
}
