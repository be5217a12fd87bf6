// The pill of a running build in the top bar, with its phase and elapsed time.
import { useEffect, useState } from "react";
import { switchMode } from "../../base/navigation";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { formatElapsed } from "../../base/format";
import { runProgress, type RunProgress } from "./run_progress";

/** A figure not known yet: a dash no wider than a digit, so the figures' room holds it. */
const MISSING = "–";

/** The pill's figures: each known one as it is, each missing one as `missing` (`elapsed` for the time). */
function figuresText(progress: RunProgress, missing: string, elapsed: string): string {
  const figure = (value: number | null) => (value === null ? missing : String(value));
  return translate("topbar.run.active", {
    phase: figure(progress.phase),
    total: figure(progress.phaseTotal),
    elapsed: progress.elapsedSeconds === null ? elapsed : formatElapsed(progress.elapsedSeconds),
  });
}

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
        {progress.kind === "waiting" ? (
          translate("topbar.run.waiting")
        ) : (
          <>
            <span className="run-pill-label">{translate("topbar.run.active.label")} </span>
            {/* The figures lie over the room of digits standing for the missing ones (the unseen
                text of the room's attribute), so the pill keeps its width when the first figures
                arrive and the mode buttons beside it stay put. */}
            <span className="run-pill-figures" data-room={figuresText(progress, "0", formatElapsed(0))}>
              <span>{figuresText(progress, MISSING, MISSING)}</span>
            </span>
          </>
        )}
      </button>
    </div>
  );
}
