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

type RunKind = ReturnType<typeof runProgress>["kind"];

function RunStatusContent({ kind, text, mono }: { kind: RunKind; text: string; mono: boolean }) {
  return (
    <>
      {kind !== "inactive" && <span className={`status-dot ${kind === "waiting" ? "tone-warning" : "tone-accent"}`} aria-hidden="true" />}
      <span className={mono ? "font-mono" : undefined}>{text}</span>
    </>
  );
}

/** Numbers as wide as a run's usually are, for the unseen copy that keeps the item's room. */
const ROOMY_NUMBERS = { phase: "00", cycle: "00", max: "00" };

/**
 * The run's progress in a slot as wide as the widest form it takes (no run, waiting, building with
 * two-digit numbers): unseen copies of each form share its cell, so the items beside it keep their
 * place when a run starts, waits or ends.
 */
function RunStatus() {
  const active = useUiState((state) => state.run.active);
  const runState = useUiState((state) => state.run.state);
  const started = useUiState((state) => state.run.started);
  const run = { active, state: runState, started };
  const technical = useUiState((state) => state.ui.technicalDetails);
  const progress = runProgress(run, 0);
  const activeKey = technical ? "statusbar.run.active" : "statusbar.run.building";
  const forms: Array<{ kind: RunKind; text: string; mono: boolean }> = [
    { kind: "inactive", text: translate("statusbar.run.none"), mono: false },
    { kind: "waiting", text: translate("statusbar.run.waiting"), mono: false },
    { kind: "active", text: translate(activeKey, ROOMY_NUMBERS), mono: technical },
  ];
  const text =
    progress.kind === "active"
      ? translate(activeKey, { phase: orDash(progress.phase), cycle: orDash(progress.cycle), max: orDash(progress.cycleMax) })
      : forms.find((form) => form.kind === progress.kind)!.text;
  return (
    <span className="statusbar-run-slot">
      {forms.map((form) => (
        <span key={form.kind} className="statusbar-run statusbar-run-room" aria-hidden="true">
          <RunStatusContent {...form} />
        </span>
      ))}
      <span className="statusbar-run" data-testid="status-run" data-kind={progress.kind}>
        <RunStatusContent kind={progress.kind} text={text} mono={progress.kind === "active" && technical} />
      </span>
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
