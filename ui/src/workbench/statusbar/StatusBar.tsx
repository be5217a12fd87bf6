// The thin strip at the bottom of every window: the assistants' state and the build run's
// progress, in technical or plain words by audience.
import { GitStatusBarItem } from "../../git/GitStatusBarItem";
import { ActiveCardChip, BoardSummaryChip } from "../../trello/StatusChips";
import { openSettings } from "../../base/navigation";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { orDash, runProgress } from "../topbar/run_progress";
import { aiStatusKey, engineStatusList, type AiState } from "./status_model";

const TONE_OF_STATE: Record<AiState, string> = { ready: "success", problem: "warning", checking: "neutral" };

function EngineStatusList() {
  const items = useUiState((state) => state.engines.items);
  const checking = useUiState((state) => state.engines.checking);
  const list = engineStatusList(items, checking);
  return (
    <ul className="statusbar-engines" aria-label={translate("statusbar.engines")}>
      {list.map(({ engine, tone, labelKey }) => {
        const label = translate(labelKey);
        return (
          <li key={engine} data-engine={engine} data-tone={tone} title={translate("statusbar.engine", { engine, status: label })}>
            <span className={`status-dot tone-${tone}`} aria-hidden="true" />
            <span className="font-mono">{engine}</span> <span data-engine-label="">{label}</span>
          </li>
        );
      })}
    </ul>
  );
}

function AiStatusButton() {
  const key = useUiState(aiStatusKey);
  const [state, engine, ...rest] = key.split(":") as [AiState, string, ...string[]];
  const reason = rest.join(":");
  const title =
    state === "problem" ? translate("statusbar.ai.problemDetail", { engine, reason }) : translate("statusbar.ai.open");
  return (
    <button
      type="button"
      className={state === "problem" ? "statusbar-ai text-warning-fg" : "statusbar-ai"}
      data-testid="status-ai"
      data-state={state}
      data-tone={TONE_OF_STATE[state]}
      title={title}
      onClick={() => openSettings("engines")}
    >
      <span aria-hidden="true" className={`status-dot tone-${TONE_OF_STATE[state]}`}>
        {state === "ready" ? "✓" : state === "problem" ? "!" : ""}
      </span>
      {translate(`statusbar.ai.${state}`)}
    </button>
  );
}

function RunStatus() {
  const active = useUiState((state) => state.run.active);
  const runState = useUiState((state) => state.run.state);
  const started = useUiState((state) => state.run.started);
  const run = { active, state: runState, started };
  const technical = useUiState((state) => state.ui.technicalDetails);
  const progress = runProgress(run, 0);
  let text: string;
  if (progress.kind === "inactive") text = translate("statusbar.run.none");
  else if (progress.kind === "waiting") text = translate("statusbar.run.waiting");
  else {
    text = translate(technical ? "statusbar.run.active" : "statusbar.run.building", {
      phase: orDash(progress.phase),
      cycle: orDash(progress.cycle),
      max: orDash(progress.cycleMax),
    });
  }
  return (
    <span className="statusbar-run" data-testid="status-run" data-kind={progress.kind}>
      {progress.kind !== "inactive" && (
        <span className={`status-dot ${progress.kind === "waiting" ? "tone-warning" : "tone-accent"}`} aria-hidden="true" />
      )}
      <span className={progress.kind === "active" && technical ? "font-mono" : undefined}>{text}</span>
    </span>
  );
}

export function StatusBar() {
  const technicalView = useUiState((state) => state.ui.technicalDetails || state.ui.mode === "codigo");
  return (
    <footer className="status-bar bg-chrome border-subtle text-11.5 text-2" aria-label={translate("statusbar.label")} data-testid="status-bar">
      {technicalView ? <EngineStatusList /> : <AiStatusButton />}
      <ActiveCardChip />
      <span className="statusbar-spacer" data-statusbar="spacer" />
      <GitStatusBarItem />
      <BoardSummaryChip />
      <RunStatus />
    </footer>
  );
}
