// The pill of a running build in the top bar, with its phase and elapsed time.
import { useEffect, useState } from "react";
import { switchMode } from "../../base/navigation";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { formatElapsed } from "../../base/format";
import { orDash, runProgress } from "./run_progress";

export function RunPill() {
  const active = useUiState((state) => state.run.active);
  const runState = useUiState((state) => state.run.state);
  const started = useUiState((state) => state.run.started);
  const run = { active, state: runState, started };
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!active) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [active]);
  const progress = runProgress(run, now);
  if (progress.kind === "inactive") return null;
  const text =
    progress.kind === "waiting"
      ? translate("topbar.run.waiting")
      : translate("topbar.run.active", {
          phase: orDash(progress.phase),
          total: orDash(progress.phaseTotal),
          elapsed: progress.elapsedSeconds === null ? "—" : formatElapsed(progress.elapsedSeconds),
        });
  return (
    <div data-topbar="run">
      <button
        type="button"
        className="run-pill rounded-full bg-card border text-12"
        data-testid="run-pill"
        data-kind={progress.kind}
        title={translate("topbar.run.open")}
        onClick={() => switchMode("construir")}
      >
        <span className={`run-dot ${progress.kind === "waiting" ? "bg-warning-dot" : "bg-accent"}`} aria-hidden="true" />
        {progress.kind === "active" && <span className="run-pill-label">{translate("topbar.run.active.label")} </span>}
        {text}
      </button>
    </div>
  );
}
