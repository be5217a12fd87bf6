// The bottom of the conversation panel: the session's status and stop button, the start or reply
// composer, and the assistant, model and option controls.
import { useEffect, useRef, useState } from "react";
import { conversationEngine, engineBlocker, type EngineId, holdEngineModels, modelForNextSession, ModelSelect, modelSelectProps, UI_ENGINE_IDS } from "../engines";
import { usePopupPlacement } from "../base/controls/usePopupPlacement";
import { writePreference } from "../base/preferences";
import { Button } from "../base/dialogs/Button";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";
import { ReplyComposer } from "./ReplyComposer";
import { StartComposer } from "./StartComposer";
import { cancelSession, endSession, setSessionModel } from "./session_actions";
import { isResuming } from "./session_reducer";
import { canContinueEnded, canEndGracefully, commandLabel, modelLockReason, sessionModel, sessionStatus } from "./session_selectors";
import type { SessionState } from "./session_state";

/** Whether the reply composer is the one shown (else the start composer). */
export function showsReplyComposer(session: SessionState, resumedTab: boolean): boolean {
  const status = sessionStatus(session);
  if (status === null || (session.starting && !isResuming(session))) return false;
  return (session.active && (session.turn > 0 || resumedTab)) || canContinueEnded(session) || isResuming(session);
}

export function ComposerArea({ tabId, resumedTab, adjustToken }: { tabId: string; resumedTab: boolean; adjustToken: number }) {
  const session = useUiState((state) => state.session);
  const reply = showsReplyComposer(session, resumedTab);
  const startShown = sessionStatus(session) === null || (session.starting && !isResuming(session));
  return (
    <div className="composer-area border-subtle" data-testid="planejamento-composer-area">
      <StatusRow session={session} />
      <NotTakingNotice />
      {startShown ? <StartComposer /> : reply ? <ReplyComposer tabId={tabId} session={session} adjustToken={adjustToken} /> : null}
      <ControlsRow session={session} />
    </div>
  );
}

/** While the core takes none of its input: what the user sends waits, and says so. */
function NotTakingNotice() {
  const notTaking = useUiState((state) => state.core.notTaking);
  if (!notTaking) return null;
  return (
    <p className="text-12 text-3" role="status" data-testid="planejamento-not-taking">
      {translate("conv.notTaking")}
    </p>
  );
}

function StatusRow({ session }: { session: SessionState }) {
  const status = sessionStatus(session);
  if (status === null) return null;
  const tasks = session.tasks as Array<{ description?: unknown; id?: unknown }>;
  const text =
    status === "starting" || status === "running"
      ? tasks.length > 0
        ? translate("conv.status.workingBackground", { count: tasks.length })
        : translate("conv.status.working")
      : status === "waiting" || status === "idle"
        ? translate("conv.status.waiting")
        : translate(status === "error" ? "conv.status.error" : "conv.status.done");
  const tooltip = tasks.map((task) => String(task.description ?? task.id ?? "")).join("\n");
  const graceful = canEndGracefully(session);
  const model = sessionModel(session);
  return (
    <div className="composer-status text-12">
      <span className="status-pill rounded-sm" data-testid="planejamento-session-status" data-status={status} aria-label={translate("conv.status")} title={tooltip || undefined}>
        {text}
      </span>
      <span className="composer-status-what">
        {session.command && (
          <span className="text-3" title={commandLabel(session.command)}>
            {commandLabel(session.command)}
          </span>
        )}
        {model !== null && (
          <span className="font-mono text-3" title={model}>
            {model}
          </span>
        )}
      </span>
      {session.active && (
        <Button
          variant="danger-outline"
          data-testid="planejamento-stop"
          title={translate(graceful ? "conv.stop.end" : "conv.stop.cancel")}
          aria-label={translate(graceful ? "conv.stop.end" : "conv.stop.cancel")}
          onClick={() => void (graceful ? endSession() : cancelSession()).catch(() => undefined)}
        >
          {translate("conv.stop")}
        </Button>
      )}
    </div>
  );
}

function ControlsRow({ session }: { session: SessionState }) {
  const state = useUiState((s) => s);
  const engine: EngineId = session.engine && (session.starting || session.active) ? session.engine : conversationEngine(state);
  const busy = session.starting || session.active;
  const engineBlocked = busy ? translate("conv.engine.active", { command: commandLabel(session.command ?? "chat") }) : null;
  useEffect(() => holdEngineModels(engine), [engine]);
  const blocker = engineBlocker(state, engine);
  const value = busy ? session.selectedModel : modelForNextSession(engine);
  const props = modelSelectProps(state.models[engine], value, blocker ?? modelLockReason(session));
  const engineLabel = (id: EngineId) => {
    const reason = engineBlocker(state, id);
    return reason ? translate("conv.engine.blocked", { name: id, reason }) : id;
  };
  return (
    <div className="composer-controls" data-testid="composer-controls">
      <select
        className="engine-select bg-input border rounded-sm text"
        data-testid="planejamento-engine-selector"
        aria-label={translate("conv.engine.label")}
        value={engine}
        disabled={busy}
        title={engineBlocked ?? engineLabel(engine)}
        onChange={(event) => uiStore.setSlice("ui", { sessionEngine: event.target.value })}
      >
        {UI_ENGINE_IDS.map((id) => (
          <option key={id} value={id} disabled={engineBlocker(state, id) !== null}>
            {engineLabel(id)}
          </option>
        ))}
      </select>
      <div data-testid="planejamento-model-select">
        <ModelSelect label={translate("conv.model.label")} {...props} onChange={(model) => void setSessionModel(model)} />
      </div>
      <ConversationOptions />
    </div>
  );
}

function ConversationOptions() {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const popup = useRef<HTMLDivElement>(null);
  usePopupPlacement(popup, open, { align: "end" });
  const hideCommands = useUiState((state) => state.ui.hideToolCommands);
  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [open]);
  const setShowCommands = (show: boolean) => {
    uiStore.setSlice("ui", { hideToolCommands: !show });
    writePreference("ui.hideToolCommands", !show).catch(() => undefined);
  };
  return (
    <div ref={root} className="composer-options-root" onKeyDown={(event) => event.key === "Escape" && setOpen(false)}>
      <Button variant="ghost" aria-expanded={open} onClick={() => setOpen((value) => !value)}>
        {translate("conv.options")}
      </Button>
      {open && (
        <div ref={popup} className="composer-options bg-panel border rounded-sm" data-testid="composer-options" role="group" aria-label={translate("conv.options")}>
          <label className="option-switch text-12">
            <input type="checkbox" data-testid="show-tool-commands" checked={!hideCommands} onChange={(event) => setShowCommands(event.target.checked)} />
            {translate("conv.options.showCommands")}
          </label>
        </div>
      )}
    </div>
  );
}
