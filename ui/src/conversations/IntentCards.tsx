// "O que você quer fazer?": one card per intent; choosing one sets the start composer's intent.
import { setCommandScreen, showHome } from "../shell/navigation";
import { useUiState } from "../shell/store";
import { translate } from "../shell/translate";
import { commandLabel, sessionStartBlockedReason } from "./session_selectors";
import { INTENTS } from "./StartComposer";

const RESULTS: Record<string, string[]> = {
  planning: ["spec", "plan", "phases"],
  init: ["description", "stories", "database", "projectPhases"],
  chat: ["answers"],
  "ai-context": ["guide"],
};

export function IntentCards() {
  const state = useUiState((current) => current);
  const reasons = INTENTS.map((intent) => sessionStartBlockedReason(state, intent));
  const chosen = useUiState((state) => state.ui.commandScreen ?? "chat");
  return (
    <section className="intent-cards" data-testid="intent-cards" aria-label={translate("conv.intents.title")}>
      <h3 className="text-12 font-semibold text-2">{translate("conv.intents.title")}</h3>
      <div className="intent-grid">
        {INTENTS.map((intent, index) => (
          <button
            key={intent}
            type="button"
            className="intent-card border rounded-sm"
            aria-pressed={chosen === intent}
            aria-disabled={reasons[index] ? true : undefined}
            onClick={() => {
              if (reasons[index]) return;
              setCommandScreen(intent);
              if (intent === "init") showHome();
            }}
          >
            <span className="text-12 font-semibold">{commandLabel(intent)}</span>
            <span className="text-11.5 text-2">{translate(`conv.intent.summary.${intent}`)}</span>
            <span className="text-11 text-3">
              {translate("conv.intents.results")}: {RESULTS[intent].map((result) => translate(`conv.intent.result.${result}`)).join(", ")}
            </span>
            {reasons[index] && <span className="text-11 text-danger">{reasons[index]}</span>}
          </button>
        ))}
      </div>
    </section>
  );
}
