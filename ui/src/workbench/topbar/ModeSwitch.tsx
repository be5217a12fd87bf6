// The five mode buttons with their live indicators. A mode that can show an indicator always keeps
// its room, so no button moves when a dot or a count appears or goes.
import { switchMode } from "../../base/navigation";
import { changeCount, needsYou } from "../../base/selectors";
import { useUiState } from "../../base/store";
import { MODES, type Mode } from "../../base/store_state";
import { plural, translate } from "../../base/translate";

/** The modes that show an indicator, and which kind. */
const INDICATOR_KIND: Partial<Record<Mode, "dot" | "count">> = { conversar: "dot", construir: "dot", revisar: "count" };

function Indicator({ mode }: { mode: Mode }) {
  const waits = useUiState(needsYou);
  const running = useUiState((state) => state.run.active);
  const changes = useUiState(changeCount);
  let mark = null;
  let text: string | null = null;
  if (mode === "conversar" && waits) {
    mark = <span className="mode-dot bg-warning-dot" data-testid="mode-dot-conversar" aria-hidden="true" />;
    text = translate("mode.indicator.needsYou");
  } else if (mode === "construir" && running) {
    mark = <span className="mode-dot bg-accent" data-testid="mode-dot-construir" aria-hidden="true" />;
    text = translate("mode.indicator.running");
  } else if (mode === "revisar" && changes > 0) {
    mark = (
      <span className="mode-count rounded-full bg-accent-soft-bg text-accent-soft-fg text-11" data-testid="mode-count-revisar" aria-hidden="true">
        {changes}
      </span>
    );
    text = plural("mode.indicator.changes", changes);
  }
  if (!text) return null;
  return (
    <>
      {mark}
      <span className="sr-only" id={`mode-indicator-${mode}`} data-testid={`mode-indicator-${mode}`}>
        {text}
      </span>
    </>
  );
}

export function ModeSwitch() {
  const hasProject = useUiState((state) => state.project.current !== null);
  const onProjectScreen = useUiState((state) => state.screen === "project");
  const current = useUiState((state) => state.ui.mode);
  const waits = useUiState(needsYou);
  const running = useUiState((state) => state.run.active);
  const changes = useUiState(changeCount);
  const hasIndicator: Record<Mode, boolean> = {
    inicio: false,
    conversar: waits,
    construir: running,
    revisar: changes > 0,
    codigo: false,
  };
  const reason = hasProject ? null : translate("mode.disabled");
  return (
    <nav className="mode-switch" aria-label={translate("mode.label")} data-testid="mode-switch" data-topbar="modes">
      {MODES.map((mode) => {
        const active = hasProject && onProjectScreen && mode === current;
        const described = hasProject && hasIndicator[mode];
        return (
          <button
            key={mode}
            type="button"
            className="mode-button text-12 font-medium"
            data-mode={mode}
            data-active={active || undefined}
            aria-current={active ? "page" : undefined}
            aria-disabled={reason ? true : undefined}
            title={reason ?? undefined}
            aria-description={reason ?? undefined}
            aria-describedby={described ? `mode-indicator-${mode}` : undefined}
            onClick={() => {
              if (!reason) switchMode(mode);
            }}
          >
            {translate(`mode.${mode}`)}
            {INDICATOR_KIND[mode] && (
              <span className={`mode-indicator-room mode-indicator-room-${INDICATOR_KIND[mode]}`}>
                {hasProject && <Indicator mode={mode} />}
              </span>
            )}
          </button>
        );
      })}
    </nav>
  );
}
