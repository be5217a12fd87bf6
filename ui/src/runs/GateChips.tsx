// The four gates of a phase as small chips: icon, name, state.
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import type { GateState } from "./run_view";

const ICONS: Record<GateState, string> = { pending: "○", run: "◌", pass: "✓", skip: "–", fail: "✕" };

export function GateChips({ gates }: { gates: readonly GateState[] }) {
  const technical = useUiState((state) => state.ui.technicalDetails);
  return (
    <span className="gate-chips" aria-label={translate("run.gates")}>
      {gates.map((state, gate) => {
        const name = translate(`gate.name.${gate}`);
        const label = translate("gate.label", { name, state: translate(`gate.state.${state}`) });
        const help = translate(gate === 1 && state === "skip" ? "gate.help.g1skip" : `gate.help.${gate}`);
        const title = translate("gate.title", { label, help });
        return (
          <span
            key={gate}
            className="gate-chip text-11"
            data-gate={gate}
            data-state={state}
            role="img"
            aria-label={label}
            title={technical ? translate("gate.title.technical", { code: `G${gate}`, title }) : title}
          >
            <span className={state === "run" ? "gate-icon gate-spin" : "gate-icon"} aria-hidden="true">
              {ICONS[state]}
            </span>
            {name}
          </span>
        );
      })}
    </span>
  );
}
