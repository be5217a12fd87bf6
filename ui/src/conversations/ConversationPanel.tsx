// The conversation panel, top to bottom: its head (header, conversations, intent cards, notices),
// the session log with what follows the messages (the plan-ready card), and the composer. The
// panel itself never scrolls: the composer keeps the bottom, the log takes the room that is left.
import { useEffect, useState, type ReactNode } from "react";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { AiContextDiff } from "./AiContextDiff";
import { ComposerArea, showsReplyComposer } from "./ComposerArea";
import { ConversationHeader } from "./ConversationHeader";
import { ConversationList } from "./ConversationList";
import { conversationDocuments, type DocumentKind } from "./conversation_documents";
import { IntentCards } from "./IntentCards";
import { PlanReadyCard } from "./PlanReadyCard";
import { PluginConsentCard } from "./PluginConsentCard";
import { SessionLog } from "./SessionLog";
import { ArtifactList } from "./ArtifactList";
import { dismissPluginConsent, installHarnessPlugin } from "./plugin_install";
import { answerAsk, editQueuedMessage, removeQueuedMessage, respondPermission } from "./session_actions";
import { isPluginBlock, isResuming } from "./session_reducer";
import { canContinueEnded, canEndGracefully, chatWriteRisk, sessionStatus } from "./session_selectors";
import { selectFreeOrNewTab } from "./tabs";
import { useDocumentsVisibility } from "./useDocumentsVisibility";
import { WorktreeBanner } from "../worktrees";

const ERROR_LIMIT = 300;

function cut(text: string): string {
  return text.length > ERROR_LIMIT ? `${text.slice(0, ERROR_LIMIT).trimEnd()}…` : text;
}

/** The places where another area's flow in the conversation shows itself. */
interface FlowPlaces {
  /** Drawn at the end of the session's log, after its messages. */
  belowLog?: ReactNode;
  /** Drawn right over the composer. */
  aboveComposer?: ReactNode;
}

/** The active conversation of the window's project. */
export function ConversationPanel(places: FlowPlaces) {
  const project = useUiState((state) => state.project.current?.path ?? null);
  if (!project) {
    return <p className="conversation-empty text-12 text-3">{translate("conv.noProject")}</p>;
  }
  return <ConversationBody project={project} {...places} />;
}

function ConversationBody({ project, belowLog, aboveComposer }: FlowPlaces & { project: string }) {
  const session = useUiState((state) => state.session);
  const tab = useUiState((state) => state.tabs.items.find((item) => item.id === state.tabs.activeId) ?? null);
  const chatFocus = useUiState((state) => state.ui.chatFocus);
  const testCommand = useUiState((state) => state.project.testCmd);
  const writeRisk = useUiState((state) => (tab ? chatWriteRisk(state, tab.id) : null));
  const runActive = useUiState((state) => state.run.active);
  const [adjustToken, setAdjustToken] = useState(0);
  const handedOver = useUiState((state) => state.ui.planningDraft !== null || state.ui.chatDraft !== null || state.ui.chatAttachments !== null);
  const status = sessionStatus(session);
  const documents = conversationDocuments(session.artifacts);
  const existing = new Set<DocumentKind>(documents.filter((doc) => doc.listed).map((doc) => doc.kind));
  const documentsToggle = useDocumentsVisibility(session.appSessionId, documents.length > 0);
  const resumedTab = tab?.resumed ?? false;
  const readOnly = !session.active && !canContinueEnded(session);
  const composerShown = status === null || showsReplyComposer(session, resumedTab);
  const artifacts = session.artifacts as { phasesPath?: unknown; files?: unknown } | null;
  const phasesPath = typeof artifacts?.phasesPath === "string" && artifacts.phasesPath !== "" ? artifacts.phasesPath : null;
  const planning = session.command === "planning" || session.autoEndedPlanning;
  const planReady = planning && phasesPath !== null && (status === "idle" || status === "done");
  const pluginBlocked = !session.appSessionId && isPluginBlock(session.blocked);
  const rejection = tab && tab.rejection !== null && !session.appSessionId && !pluginBlocked ? String(tab.rejection) : null;
  const resumedEmpty = resumedTab && !session.figures.historyShown;
  const ended = !!session.result && !canContinueEnded(session) && !isResuming(session);
  const historyNotice = tab?.historyNotice && session.appSessionId ? tab.historyNotice : null;

  // A hand-over while a conversation occupies the tab goes to a fresh tab, when the limit allows.
  useEffect(() => {
    if (handedOver && status !== null) selectFreeOrNewTab();
  }, [handedOver, status]);

  return (
    <div className="conversation-panel" data-testid="planejamento-panel" data-read-only={readOnly || undefined}>
      <div className="conversation-head">
        {status !== null ? (
          <ConversationHeader session={session} existing={existing} documentsToggle={documentsToggle} />
        ) : (
          <h2 className="conversation-title text-13 font-semibold">{translate("conv.title")}</h2>
        )}
        <ConversationList />
        <WorktreeBanner kind="session" />
        {status === null && <IntentCards />}
        {session.modelNotice && (
          <p className="notice text-12" data-testid="planejamento-model-notice">
            {translate("conv.notice.model")}
          </p>
        )}
        {session.lastError && (
          <p className="notice notice-warning text-12" role="alert" data-testid="planejamento-session-error">
            {cut(session.lastError)}
          </p>
        )}
        {session.active && session.permissionMode === "workspace-sandbox" && (
          <p className="notice text-12">
            <strong>{translate("conv.notice.sandbox.title")}</strong> — {translate("conv.notice.sandbox")}
          </p>
        )}
        {session.command === "ai-context" && session.diff !== null && <AiContextDiff event={session.diff} />}
        {pluginBlocked && (
          <PluginConsentCard
            blocked={session.blocked as Record<string, unknown>}
            install={session.pluginInstall}
            onInstall={() => void installHarnessPlugin()}
            onCancel={dismissPluginConsent}
          />
        )}
        {rejection && (
          <p className="notice notice-warning text-12" data-testid="planejamento-start-refused">
            {translate("conv.notice.refused", { reason: rejection })}
          </p>
        )}
        {writeRisk && (
          <p className="notice text-12" data-testid="planejamento-write-risk">
            {writeRisk}
          </p>
        )}
        {session.autoEndedPlanning && runActive && (
          <p className="notice notice-warning text-12" data-testid="planejamento-build-risk">
            {translate("conv.notice.buildRisk")}
          </p>
        )}
        {historyNotice && <p className="notice text-12">{translate(`conv.notice.history.${historyNotice}`)}</p>}
        {resumedEmpty && <p className="notice text-12">{translate("conv.notice.resumedEmpty")}</p>}
      </div>
      {planning && documents.length > 0 && <ArtifactList files={artifacts?.files} />}
      <SessionLog
        session={session}
        readOnly={readOnly}
        focusToken={`${project}:${chatFocus}`}
        context={{
          discussAllowed: session.command === "planning" || session.command === "chat",
          testCommand,
          adjustAvailable: status === "idle" && canEndGracefully(session) && composerShown,
          onAdjust: () => setAdjustToken((token) => token + 1),
          onAnswer: answerAsk,
          onRespond: (requestId, decision) => void respondPermission(requestId, decision),
          onEditMessage: (messageId, text) => void editQueuedMessage(messageId, text),
          onRemoveMessage: (messageId) => void removeQueuedMessage(messageId),
        }}
        tail={
          <>
            {belowLog}
            {planReady && <PlanReadyCard project={project} phasesPath={phasesPath!} revision={session.artifacts} />}
          </>
        }
      />
      {aboveComposer}
      {/* Above the composer, so the composer's controls stay where they are when a session ends. */}
      {ended && (
        <p className="notice text-12 text-3" data-testid="planejamento-read-only">
          {translate("conv.notice.readOnly")}
        </p>
      )}
      {tab && <ComposerArea tabId={tab.id} resumedTab={resumedTab} adjustToken={adjustToken} />}
    </div>
  );
}
