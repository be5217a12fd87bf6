// The short checklist of the user's environment, with a way to fix what is pending.
import { Button } from "../../base/dialogs/Button";
import { openSettings } from "../../base/navigation";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { engineReadiness, notificationReadiness, type EnvironmentState } from "./welcome_model";

const STATE_TEXT = { true: "welcome.env.ok", false: "welcome.env.pending", checking: "welcome.env.checking" } as const;

function EnvironmentRow({ item, state, section }: { item: string; state: EnvironmentState; section: string }) {
  const ok = String(state) as keyof typeof STATE_TEXT;
  return (
    <li className="env-row" data-item={item} data-ok={ok}>
      <span className={state === true ? "env-icon text-success-fg" : "env-icon text-3"} aria-hidden="true">
        {state === true ? "✓" : "○"}
      </span>
      <span className="env-label">
        {translate(`welcome.env.${item}`)} ({translate(STATE_TEXT[ok])})
      </span>
      {state === false && (
        <Button variant="ghost" className="env-action text-12" onClick={() => openSettings(section)}>
          {translate(`welcome.env.${item}.action`)}
        </Button>
      )}
    </li>
  );
}

export function WelcomeEnvironment() {
  const engine = useUiState(engineReadiness);
  const notifications = useUiState(notificationReadiness);
  return (
    <section className="welcome-environment bg-panel border rounded-card" data-testid="welcome-environment" aria-labelledby="welcome-env-title">
      <h3 id="welcome-env-title" className="text-13 font-semibold text-strong">
        {translate("welcome.env.title")}
      </h3>
      <ul className="env-list">
        <EnvironmentRow item="engine" state={engine} section="engines" />
        <EnvironmentRow item="notifications" state={notifications} section="notifications" />
      </ul>
    </section>
  );
}
