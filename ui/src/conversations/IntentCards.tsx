// "O que você quer fazer?": one card per intent; choosing one sets the start composer's intent.
import { setCommandScreen, showHome } from "../base/navigation";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { initStepTitle, nextInitStepIndex, readInitSteps } from "./base_summary";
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
  const initSteps = useUiState((state) => state.project.initSteps);
  const base = baseBadges(readInitSteps(initSteps));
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
            <span className="intent-card-title text-12 font-semibold">
              {commandLabel(intent)}
              {intent === "init" && base.recommended && <span className="chip text-11">{translate("conv.intents.recommended")}</span>}
            </span>
            <span className="text-11.5 text-2">{translate(`conv.intent.summary.${intent}`)}</span>
            <span className="text-11 text-3">
              {translate("conv.intents.results")}: {RESULTS[intent].map((result) => translate(`conv.intent.result.${result}`)).join(", ")}
            </span>
            {intent === "init" && base.next && <span className="text-11 text-2">{base.next}</span>}
            {reasons[index] && <span className="text-11 text-danger">{reasons[index]}</span>}
          </button>
        ))}
      </div>
    </section>
  );
}

/** The init card's badges from the project base report; nothing while the report is unknown. */
function baseBadges(steps: ReturnType<typeof readInitSteps>): { recommended: boolean; next: string | null } {
  if (steps === null) return { recommended: false, next: null };
  const next = nextInitStepIndex(steps);
  return {
    recommended: steps.some((step) => step.status === "ausente"),
    next: next === null ? translate("conv.intents.baseComplete") : translate("conv.intents.next", { title: initStepTitle(steps[next]) }),
  };
}
