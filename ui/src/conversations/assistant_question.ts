// A question another area puts to the assistant (git's commit message of a diff), asked as an
// ordinary chat in its own tab so the user sees what was asked and answered. Loaded on first use.
import { conversationEngine } from "../engines";
import { errorText, listenOwnWindow } from "../base/adapter";
import { coreRequest } from "../base/core/core_client";
import { isCoreEvent, type CoreEvent } from "../base/core/core_event";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import type { AssistantReply } from "../git";
import { endSession, engineRecordPath } from "./session_actions";
import { applySessionUpdate } from "./session_routing";
import { newAppSessionId } from "./session_ids";
import { claimTab } from "./tabs";

/** Waits for the session's reply; the listener is in place when `ready` resolves. */
function awaitReply(sessionId: string): { ready: Promise<void>; reply: Promise<AssistantReply>; stop: () => void } {
  const texts: string[] = [];
  let settle: (value: AssistantReply) => void = () => undefined;
  const reply = new Promise<AssistantReply>((resolve) => (settle = resolve));
  const onEvent = (payload: unknown) => {
    if (!isCoreEvent(payload)) return;
    const event: CoreEvent = payload;
    const own = event.sessionId === sessionId;
    if (event.sessionId === undefined || own) {
      if (event.type === "session.blocked") return settle({ reason: String(event.reason ?? "") });
      if (event.type === "error" && event.context === "session") return settle({ reason: String(event.message ?? "") });
    }
    if (!own) return;
    if (event.type === "message.text" && typeof event.text === "string") texts.push(event.text);
    else if (event.type === "session.turn") settle(event.is_error === true ? { failed: true } : { texts });
    else if (event.type === "session.result") settle({ failed: true });
  };
  let remove: (() => void) | null = null;
  let stopped = false;
  const ready = listenOwnWindow("core://event", onEvent).then((unlisten) => {
    if (stopped) unlisten();
    else remove = unlisten;
  });
  return {
    ready,
    reply,
    stop: () => {
      stopped = true;
      remove?.();
    },
  };
}

/** Asks `prompt` in a new chat tab of the project at `root`, waits for the reply and ends the session. */
export async function askInChatTab(root: string, prompt: string): Promise<AssistantReply> {
  const sessionId = newAppSessionId();
  const waiting = awaitReply(sessionId);
  try {
    await waiting.ready;
    if (claimTab({ sessionId, project: root, command: "chat", worktree: null, conversationId: sessionId }) === null) {
      return { reason: translate("conversation.tabLimit") };
    }
    uiStore.setSlice("session", { pendingFirstMessage: prompt });
    const state = uiStore.getState();
    const engine = conversationEngine(state);
    try {
      await coreRequest({
        type: "session.start",
        sessionId,
        project: root,
        command: "chat",
        args: prompt,
        engine,
        enginePath: engineRecordPath(engine),
        pathEnv: state.engines.path ?? "",
      });
    } catch (error) {
      const text = errorText(error);
      if (uiStore.getState().session.appSessionId === sessionId) applySessionUpdate(sessionId, { starting: false, pendingFirstMessage: null });
      uiStore.setSlice("session", { lastError: text });
      return { reason: text };
    }
    const reply = await waiting.reply;
    const session = uiStore.getState().session;
    if (session.appSessionId === sessionId && session.active) await endSession({ sessionId, project: root }).catch(() => undefined);
    return reply;
  } finally {
    waiting.stop();
  }
}
