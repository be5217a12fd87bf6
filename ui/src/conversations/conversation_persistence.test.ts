import { beforeEach, describe, expect, it, vi } from "vitest";
import { dispatchCoreEvent } from "../base/core/core_dispatch";
import { uiStore } from "../base/store";
import { coreHost, PROJECT, requestsOf, sessionEvent, started } from "../test/core_events";
import { settle, type FakeShell } from "../test/fake_shell";
import { APPEND_STRETCH, loadConversationHistory } from "./conversation_persistence";
import { installHarnessPlugin, onPluginInstallEvent } from "./plugin_install";
import { rememberedStart, rememberStart } from "./remembered_starts";
import { startSession } from "./session_actions";

let fake: FakeShell;
let nextId = 0;

function appended(): Array<{ texts: unknown[]; gap: boolean }> {
  return fake.callsOf("conversation_append").map((call) => {
    const args = call.args as { items: Array<{ type: string; text?: string }>; gap?: boolean };
    return { texts: args.items.map((item) => item.text ?? item.type), gap: args.gap === true };
  });
}

/** A session started in this page with its own id (the persistence state lives for the page). */
function startHere(): string {
  nextId += 1;
  const id = `p${nextId}`;
  dispatchCoreEvent(started(id));
  return id;
}

describe("conversation persistence", () => {
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost();
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } });
    uiStore.setSlice("engines", { items: [{ name: "claude", installed: true, auth: "conectado" }] });
  });

  it("a repeated delivered is written once, as the user's message", async () => {
    const id = startHere();
    for (const state of ["sent", "delivered", "delivered"]) {
      dispatchCoreEvent(sessionEvent(id, "session.message", { messageId: "m1", state, text: "olá" }));
    }
    await settle(20);
    expect(appended().flatMap((call) => call.texts)).toEqual(["session.started", "olá"]);
  });

  it("events during a history read are written after it, in order; the read items never again", async () => {
    const id = startHere();
    await settle(20);
    const reads = fake.defer("conversation_read");
    const loading = loadConversationHistory(id, id);
    dispatchCoreEvent(sessionEvent(id, "message.text", { text: "um" }));
    dispatchCoreEvent(sessionEvent(id, "message.text", { text: "dois" }));
    await settle(20);
    expect(appended()).toHaveLength(1);
    reads[0].resolve({ items: [{ type: "message.text", text: "antigo" }, "lixo"], incomplete: false });
    await loading;
    dispatchCoreEvent(sessionEvent(id, "message.text", { text: "três" }));
    await settle(20);
    expect(appended().slice(1).flatMap((call) => call.texts)).toEqual(["um", "dois", "três"]);
    expect((uiStore.getState().session.events.items() as Array<{ text?: string }>).map((event) => event.text)).toEqual([
      "antigo",
      undefined,
      "um",
      "dois",
      "três",
    ]);
  });

  it("after one failed append the next carries gap and the one after it does not", async () => {
    const id = startHere();
    await settle(20);
    const appends = fake.defer("conversation_append");
    for (const text of ["a", "b", "c"]) {
      dispatchCoreEvent(sessionEvent(id, "message.text", { text }));
      await settle(10);
      appends[appends.length - 1][text === "a" ? "reject" : "resolve"](text === "a" ? "disco cheio" : null);
      await settle(10);
    }
    expect(appended().slice(1)).toEqual([
      { texts: ["a"], gap: false },
      { texts: ["b"], gap: true },
      { texts: ["c"], gap: false },
    ]);
    expect(uiStore.getState().tabs.items[0].historyNotice).toBe("write");
    expect(fake.callsOf("gui_log").map((call) => (call.args as { message: string }).message)).toContain(
      "histórico da conversa: gravação falhou: disco cheio",
    );
  });

  it("an append holding a text longer than a stretch goes out as JSON bytes; a short one after it as a command", async () => {
    const id = startHere();
    const long = `início\n${"x".repeat(2 * APPEND_STRETCH)}😀 "fim"`;
    await vi.waitFor(() => expect(fake.callsOf("conversation_append")).toHaveLength(1), { timeout: 5000 });
    dispatchCoreEvent(sessionEvent(id, "message.text", { text: long }));
    await vi.waitFor(() => expect(fake.callsOf("conversation_append")).toHaveLength(2), { timeout: 5000 });
    dispatchCoreEvent(sessionEvent(id, "message.text", { text: "curta" }));
    await vi.waitFor(() => expect(fake.callsOf("conversation_append")).toHaveLength(3), { timeout: 5000 });
    const calls = fake.callsOf("conversation_append");
    expect(calls.map((call) => call.kind)).toEqual(["command", "raw", "command"]);
    expect(calls[1].headers).toEqual({ "Content-Type": "application/json" });
    const body = JSON.parse(new TextDecoder().decode(calls[1].args as Uint8Array)) as { conversationId: string; items: Array<{ text: string }> };
    expect(body.conversationId).toBe(id);
    expect(body.items.map((item) => item.text)).toEqual([long]);
    expect((calls[2].args as { items: Array<{ text: string }> }).items.map((item) => item.text)).toEqual(["curta"]);
  });

  it("the 21st remembered start drops the oldest", () => {
    const request = (n: number) => ({ type: "session.start" as const, sessionId: `lembrada-${n}`, project: PROJECT, command: "chat" });
    for (let n = 1; n <= 21; n += 1) rememberStart({ request: request(n), worktree: null });
    expect(rememberedStart("lembrada-1")).toBeNull();
    expect(rememberedStart("lembrada-2")).not.toBeNull();
    expect(rememberedStart("lembrada-21")).not.toBeNull();
  });

  it("after the plugin is installed the same start goes out again with the same session id", async () => {
    expect(await startSession("chat", { args: "oi" })).toBe(true);
    const [first] = requestsOf(fake, "session.start");
    dispatchCoreEvent(sessionEvent(first.sessionId as string, "session.blocked", { code: "plugin_missing", reason: "falta o plugin" }));
    expect(uiStore.getState().tabs.items[0].rejection).toBe("falta o plugin");
    await installHarnessPlugin();
    expect(requestsOf(fake, "plugin.install")).toHaveLength(1);
    onPluginInstallEvent({ type: "plugin.install", sessionId: first.sessionId, project: PROJECT, status: "ok" });
    await settle(10);
    const starts = requestsOf(fake, "session.start");
    expect(starts).toHaveLength(2);
    expect(starts[1]).toEqual(first);
    expect(uiStore.getState().session).toMatchObject({ starting: true, appSessionId: first.sessionId, blocked: null });
  });
});
