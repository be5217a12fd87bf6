// Core events and a fake host for the conversation, history and core client tests.
import { FakeShell } from "./fake_shell";

export const PROJECT = "/home/ana/loja";

/** A fake host whose core, conversation and history commands all succeed. */
export function coreHost(): FakeShell {
  let rowId = 0;
  return new FakeShell()
    .install()
    .answer("core_request", null)
    .answer("conversation_append", null)
    .answer("conversation_read", { items: [], incomplete: false })
    .respond("history_record_session", (args) => ((args.record as { id?: number }).id ?? (rowId += 1)))
    .respond("history_record_run", () => (rowId += 1))
    .answer("history_update_run", null)
    .answer("gui_log", null)
    .answer("prefs_get", null)
    .answer("prefs_set", null);
}

export function started(id: string, extra: Record<string, unknown> = {}) {
  return {
    type: "session.started",
    sessionId: id,
    project: PROJECT,
    session_id: `assistente-${id}`,
    command: "chat",
    engine: "claude",
    model: "sim-opus",
    permissionMode: "default",
    startedAt: "2026-01-02T03:04:05Z",
    ...extra,
  };
}

export function sessionEvent(id: string, type: string, extra: Record<string, unknown> = {}) {
  return { type, sessionId: id, project: PROJECT, ...extra };
}

/** The payloads of the core requests of one type, in order. */
export function requestsOf(fake: FakeShell, type: string): Record<string, unknown>[] {
  return fake
    .callsOf("core_request")
    .map((call) => (call.args as { payload: Record<string, unknown> }).payload)
    .filter((payload) => payload.type === type);
}
