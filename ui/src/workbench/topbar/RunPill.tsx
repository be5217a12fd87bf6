// The pill of a running build in the top bar, with its phase and elapsed time.
import { useEffect, useState } from "react";
import { switchMode } from "../../base/navigation";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { formatElapsed } from "../../base/format";
import { runProgress, type RunProgress } from "./run_progress";

/** What the pill writes for a figure not known yet. */
const MISSING_FIGURE = "—";

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/;

/**
 * One figure of the pill in a cell as wide as the wider of its text and its room (the unseen text
 * of the cell's attribute): a number's room is the dash that stands for it, the time's room a
 * time, so the pill keeps its width when the first figures replace the dashes and the mode
 * buttons beside it stay put.
 */
function Figure({ text, room, align }: { text: string; room: string; align: "start" | "end" }) {
  return (
    <span className="run-pill-figure" data-room={room} data-align={align}>
      <span>{text}</span>
    </span>
  );
}

/** The pill's figures in the catalogue's sentence, each missing one as the dash. */
function Figures({ progress }: { progress: RunProgress }) {
  const figure = (value: number | null) => (value === null ? MISSING_FIGURE : String(value));
  const figures: Record<string, { text: string; room: string; align: "start" | "end" }> = {
    phase: { text: figure(progress.phase), room: MISSING_FIGURE, align: "end" },
    total: { text: figure(progress.phaseTotal), room: MISSING_FIGURE, align: "start" },
    elapsed: {
      text: progress.elapsedSeconds === null ? MISSING_FIGURE : formatElapsed(progress.elapsedSeconds),
      room: formatElapsed(0),
      align: "start",
    },
  };
  // The sentence split at its placeholders: literal text at even places, names at odd ones.
  const parts = translate("topbar.run.active").split(PLACEHOLDER);
  return (
    <span className="run-pill-figures">
      {parts.map((part, index) => {
        if (index % 2 === 0) return part;
        const shown = figures[part];
        return shown ? <Figure key={part} {...shown} /> : `{${part}}`;
      })}
    </span>
  );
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
            <Figures progress={progress} />
          </>
        )}
      </button>
    </div>
  );
}
