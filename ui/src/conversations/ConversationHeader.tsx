// The active conversation's header: title, intent, assistant, model, cost and, for a planning,
// the progress through its documents as one line of steps (their state shown by colour and mark,
// and said in words to a screen reader).
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { conversationDocuments, type DocumentKind } from "./conversation_documents";
import { costText } from "./conversation_format";
import { commandLabel, conversationDisplayTitle, sessionModel } from "./session_selectors";
import type { SessionState } from "./session_state";

export type StepState = "done" | "current" | "pending";
export const PIPELINE_STEPS = ["understand", "questions", "spec", "plan", "phases"] as const;

/** The state of each planning step given the documents that exist and whether it asked something. */
export function planningPipeline(existing: ReadonlySet<DocumentKind>, asked: boolean): Array<{ step: (typeof PIPELINE_STEPS)[number]; state: StepState }> {
  const specExists = existing.has("spec");
  const done = (step: (typeof PIPELINE_STEPS)[number]) => (step === "understand" || step === "questions" ? specExists : existing.has(step));
  const current = specExists ? PIPELINE_STEPS.find((step) => !done(step)) : asked ? "questions" : "understand";
  return PIPELINE_STEPS.map((step) => ({ step, state: done(step) ? "done" : step === current ? "current" : "pending" }));
}

function stepName(step: (typeof PIPELINE_STEPS)[number]): string {
  return step === "understand" || step === "questions" ? translate(`conv.pipeline.${step}`) : translate(`conv.docs.${step}`);
}

interface Props {
  session: SessionState;
  existing: ReadonlySet<DocumentKind>;
  documentsToggle: { shown: boolean; onToggle: () => void } | null;
}

export function ConversationHeader({ session, existing, documentsToggle }: Props) {
  const title = useUiState((state) => {
    const tab = state.tabs.items.find((item) => item.id === state.tabs.activeId);
    return tab ? conversationDisplayTitle(state, tab) : translate("conv.newConversation");
  });
  const command = session.command ?? "chat";
  const asked = session.asks.length > 0 || session.figures.asked;
  const documents = conversationDocuments(session.artifacts);
  const modelText = sessionModel(session) ?? translate("conv.header.model.default");
  const cost = costText(session.figures.cost);
  return (
    <header className="conversation-header" data-testid="conversation-header">
      <div className="conversation-header-top">
        <h2 className="text-13 font-semibold text-strong" title={title}>
          {title}
        </h2>
        {documentsToggle && documents.length > 0 && (
          <button type="button" className="link-button text-12" data-testid="documents-toggle" onClick={documentsToggle.onToggle}>
            {translate(documentsToggle.shown ? "conv.documents.hide" : "conv.documents.show")}
          </button>
        )}
      </div>
      <dl className="conversation-meta text-11.5">
        <dt>{translate("conv.header.type")}</dt>
        <dd title={commandLabel(command)}>{commandLabel(command)}</dd>
        <dt>{translate("conv.header.engine")}</dt>
        <dd title={session.engine ?? undefined}>{session.engine ?? "—"}</dd>
        <dt>{translate("conv.header.model")}</dt>
        <dd title={modelText}>{modelText}</dd>
        <dt>{translate("conv.header.cost")}</dt>
        <dd title={cost}>{cost}</dd>
      </dl>
      {command === "planning" && (
        <ol className="planning-pipeline text-11.5" aria-label={translate("conv.pipeline")}>
          {planningPipeline(existing, asked).map(({ step, state }) => (
            <li key={step} data-state={state} data-step={step} title={`${stepName(step)} ${translate(`conv.pipeline.${state}`)}`}>
              <span>{stepName(step)}</span> <span className="sr-only">{translate(`conv.pipeline.${state}`)}</span>
            </li>
          ))}
        </ol>
      )}
    </header>
  );
}
