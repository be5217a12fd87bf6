// The core dispatcher over 100 000 events (70 % 300-byte message.text, then tool.use,
// session.message and session.turn) spread over five active conversations already past their
// 5 000-event cap, every command answered at once by the fake host; against a loop that only
// parses the same payload texts (as the bridge does) and calls an empty handler, in the same run.
// Bundled and run by scripts/run-bench.
// The catalogue, the store's initial state and the core dispatcher's steps, as the window installs them.
import "../ui/src/workbench/ground_setup";
import { performance } from "node:perf_hooks";
import { printFigure } from "./bench_figure";
import { openTab } from "../ui/src/conversations/tabs";
import { dispatchCoreEvent } from "../ui/src/base/core/core_dispatch";
import { uiStore } from "../ui/src/base/store";
import { FakeShell } from "../ui/src/test/fake_shell";

const EVENTS = 100_000;
const SESSIONS = 5;
const PREFILL = 5_100;
const CHUNK = 1_000;
const TARGET_RATIO = 8;
const PROJECT = "/home/dev/projeto";

let rowId = 0;
const host = new FakeShell()
  .install()
  .answer("core_request", null)
  .answer("conversation_append", null)
  .answer("gui_log", null)
  .respond("history_record_session", () => (rowId += 1));

const sessionIds = Array.from({ length: SESSIONS }, (_, index) => `sessao-${index}`);
const text300 = "x".repeat(300);

function event(index: number): Record<string, unknown> {
  const sessionId = sessionIds[index % SESSIONS];
  const base = { sessionId, project: PROJECT };
  const kind = index % 10;
  if (kind < 7) return { type: "message.text", ...base, text: text300 };
  if (kind === 7) return { type: "tool.use", ...base, name: "Read", input_summary: "src/main.ts" };
  if (kind === 8) return { type: "session.message", ...base, messageId: `m-${index}`, state: "delivered", text: "mensagem" };
  return { type: "session.turn", ...base, turn: index };
}

/**
 * Lets the promise chains the commands started run, as the page's event loop would between
 * batches; the fake host's record of calls is emptied so it does not keep every event alive.
 */
const yieldToLoop = () =>
  new Promise((resolve) => {
    host.calls.length = 0;
    setImmediate(resolve);
  });

async function timed(payloads: string[], handle: (text: string) => void): Promise<number> {
  const start = performance.now();
  for (let index = 0; index < payloads.length; index += 1) {
    handle(payloads[index]);
    if (index % CHUNK === CHUNK - 1) await yieldToLoop();
  }
  await yieldToLoop();
  return performance.now() - start;
}

async function prepare(): Promise<void> {
  uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } });
  sessionIds.forEach((sessionId, index) => {
    if (index > 0) openTab();
    dispatchCoreEvent({ type: "session.started", sessionId, project: PROJECT, session_id: `a-${sessionId}`, command: "chat", engine: "claude" });
    uiStore.setSlice("session", (session) => ({ events: session.events.append([{ type: "user.message", project: PROJECT, text: "Primeira pergunta" }]) }));
  });
  for (let index = 0; index < PREFILL * SESSIONS; index += 1) {
    dispatchCoreEvent({ type: "message.text", sessionId: sessionIds[index % SESSIONS], project: PROJECT, text: "antes" });
    if (index % CHUNK === 0) await yieldToLoop();
  }
  await yieldToLoop();
}

await prepare();
const payloads = Array.from({ length: EVENTS }, (_, index) => JSON.stringify(event(index)));
const empty = (_event: unknown) => undefined;
const noopMs = await timed(payloads, (text) => empty(JSON.parse(text)));
const dispatchMs = await timed(payloads, (text) => dispatchCoreEvent(JSON.parse(text)));
const held = uiStore.getState().tabs.items.map((tab) => (tab.session ?? uiStore.getState().session).events.length);
const ratio = dispatchMs / noopMs;
console.log(`conversas: ${SESSIONS}, eventos guardados por conversa: ${held.join(", ")}`);
console.log(`laço vazio (JSON.parse)     ${noopMs.toFixed(1).padStart(8)} ms   ${Math.round(EVENTS / (noopMs / 1000))} eventos/s`);
console.log(`dispatchCoreEvent           ${dispatchMs.toFixed(1).padStart(8)} ms   ${Math.round(EVENTS / (dispatchMs / 1000))} eventos/s`);
console.log(`razão ${ratio.toFixed(2)}x   alvo ${TARGET_RATIO}x   ${ratio <= TARGET_RATIO ? "ok" : "ACIMA"}`);
printFigure("core_dispatch: dispatchCoreEvent / laço vazio", ratio, "x", `<= ${TARGET_RATIO}`);
if (ratio > TARGET_RATIO) process.exitCode = 1;
