// Saving each conversation to its conversation file as its events arrive, and reading it back
// when a conversation is taken up again. Appends of one conversation go out one at a time; an
// append that holds a long text (a message of megabytes) is written a stretch at a time, so the
// page's thread is never held for the whole of it.
import { errorText, invokeCommand, invokeRaw, logToBackend } from "../base/adapter";
import { isCoreEvent, textField } from "../base/core/core_event";
import { holdsLongText, jsonBytes } from "../base/json_pieces";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { figuresWithHistory } from "./conversation_figures";
import { EventWindow } from "./event_window";
import type { ConversationTab } from "./session_state";
import { applySessionUpdate, findSessionTab } from "./session_routing";

export interface PersistBefore {
  events: EventWindow;
  messageState: string | null;
}

interface Queue {
  pending: unknown[];
  inFlight: boolean;
  gap: boolean;
}

/** Code units of JSON an append writes and encodes per turn of the page, when it holds a longer text. */
export const APPEND_STRETCH = 256 * 1024;

const queues = new Map<string, Queue>();
const readsUnderWay = new Map<string, number>();
const startedInPage = new Set<string>();
const fromHistory = new WeakSet<object>();

/** The session's events, and a message's state, before the event is reduced. */
export function beforeSessionEvent(event: unknown): PersistBefore | null {
  if (!isCoreEvent(event)) return null;
  const sessionId = textField(event, "sessionId");
  if (sessionId === null) return null;
  const found = findSessionTab(sessionId);
  if (!found) return null;
  const messageId = textField(event, "messageId");
  const messageState = event.type === "session.message" && messageId !== null ? (found.session.messages[messageId]?.state ?? null) : null;
  return { events: found.session.events, messageState };
}

/** The events the reduction added: those after the old list's last element, or all when it is gone. */
function appendedEvents(before: EventWindow | null, after: EventWindow): unknown[] {
  if (before === after) return [];
  if (before === null || before.length === 0) return after.slice(0);
  const index = after.lastIndexOf(before.at(before.length - 1));
  return after.slice(index < 0 ? 0 : index + 1);
}

function setNotice(conversationId: string, notice: ConversationTab["historyNotice"]): void {
  uiStore.setSlice("tabs", (tabs) => ({
    items: tabs.items.map((tab) => {
      if (tab.conversationId !== conversationId || tab.historyNotice === "write") return tab;
      if (notice !== "write" && tab.historyNotice === notice) return tab;
      return { ...tab, historyNotice: notice };
    }),
  }));
}

function flush(conversationId: string): void {
  const queue = queues.get(conversationId);
  if (!queue || queue.inFlight || (readsUnderWay.get(conversationId) ?? 0) > 0) return;
  if (queue.pending.length === 0) {
    if (!queue.gap) queues.delete(conversationId);
    return;
  }
  const items = queue.pending.splice(0);
  queue.inFlight = true;
  const args: Record<string, unknown> = { conversationId, items };
  if (queue.gap) args.gap = true;
  append(args)
    .then(
      () => {
        queue.gap = false;
      },
      (error) => {
        queue.gap = true;
        logToBackend(translate("log.conversation.writeFailed", { message: errorText(error) }));
        setNotice(conversationId, "write");
      },
    )
    .finally(() => {
      queue.inFlight = false;
      flush(conversationId);
    });
}

async function append(args: Record<string, unknown>): Promise<unknown> {
  if (!holdsLongText(args, APPEND_STRETCH)) return invokeCommand("conversation_append", args);
  return invokeRaw("conversation_append", await jsonBytes(args, APPEND_STRETCH), { "Content-Type": "application/json" });
}

function enqueue(conversationId: string, items: unknown[]): void {
  if (items.length === 0) return;
  let queue = queues.get(conversationId);
  if (!queue) queues.set(conversationId, (queue = { pending: [], inFlight: false, gap: false }));
  queue.pending.push(...items);
  flush(conversationId);
}

/** Appends what the event added to its conversation's file, after the reduction. */
export function persistSessionEvent(event: unknown, before: PersistBefore | null): void {
  if (!isCoreEvent(event)) return;
  const sessionId = textField(event, "sessionId");
  if (sessionId === null) return;
  const found = findSessionTab(sessionId);
  if (!found || found.tab.conversationId === null || found.tab.rejection !== null) return;
  const conversationId = found.tab.conversationId;
  if (event.type === "session.message") {
    const messageId = textField(event, "messageId");
    const entry = messageId === null ? undefined : found.session.messages[messageId];
    if (event.state !== "delivered" || before?.messageState === "delivered" || entry?.state !== "delivered") return;
    enqueue(conversationId, [{ type: "user.message", project: event.project, text: entry.text }]);
    return;
  }
  if (event.type === "session.started") startedInPage.add(sessionId);
  if (!startedInPage.has(sessionId) && !found.tab.resumed) return;
  const added = appendedEvents(before?.events ?? null, found.session.events);
  enqueue(
    conversationId,
    added.filter((item) => !(item && typeof item === "object" && fromHistory.has(item))),
  );
}

/** Whether the event was read back from the conversation's file (not seen live). */
export function readFromHistory(event: unknown): boolean {
  return !!event && typeof event === "object" && fromHistory.has(event);
}

/** Reads a conversation's file back in front of the session's events; appends wait until it is done. */
export async function loadConversationHistory(appSessionId: string, conversationId: string): Promise<void> {
  readsUnderWay.set(conversationId, (readsUnderWay.get(conversationId) ?? 0) + 1);
  try {
    const answer = await invokeCommand<{ items?: unknown; incomplete?: unknown } | null>("conversation_read", { conversationId });
    const items = (Array.isArray(answer?.items) ? answer.items : []).filter(isCoreEvent);
    const found = findSessionTab(appSessionId);
    if (found) {
      for (const item of items) fromHistory.add(item);
      applySessionUpdate(appSessionId, {
        events: EventWindow.of([...items, ...found.session.events.items()]),
        figures: figuresWithHistory(found.session.figures, items),
      });
      if (answer?.incomplete === true) setNotice(conversationId, "incomplete");
    }
  } catch (error) {
    logToBackend(translate("log.conversation.readFailed", { message: errorText(error) }));
    setNotice(conversationId, "read");
  } finally {
    const reads = (readsUnderWay.get(conversationId) ?? 1) - 1;
    if (reads > 0) readsUnderWay.set(conversationId, reads);
    else readsUnderWay.delete(conversationId);
    flush(conversationId);
  }
}
