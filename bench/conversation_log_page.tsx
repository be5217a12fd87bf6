// The page of the conversation log benchmark: the real store, `dispatchCoreEvent` and the
// session log, beside a bare baseline (the same texts as text nodes in a scrolling div). The
// Node driver (conversation_log.ts) calls the functions put on the window.
// The catalogue, the store's initial state and the core dispatcher's steps, as the window installs them.
import "../ui/src/workbench/ground_setup";
import { createRoot } from "react-dom/client";
import { EventWindow } from "../ui/src/conversations/event_window";
import { SessionLog } from "../ui/src/conversations/SessionLog";
import { applySessionUpdate } from "../ui/src/conversations/session_routing";
import { dispatchCoreEvent } from "../ui/src/base/core/core_dispatch";
import { uiStore, useUiState } from "../ui/src/base/store";
import { themeStyleSheet } from "../ui/src/base/theme/stylesheet";
import { coreHost, PROJECT } from "../ui/src/test/core_events";

const SESSION = "bench-session";
const noop = () => undefined;

declare global {
  interface Window {
    benchReady: Promise<void>;
    appLoad(events: unknown[], lastText: string): Promise<number>;
    bareLoad(texts: string[]): Promise<number>;
    appStream(texts: string[], lastMarker: string): Promise<{ ms: number; longest: number }>;
    bareStream(texts: string[]): Promise<{ ms: number; longest: number }>;
  }
}

const frame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));
const channel = new MessageChannel();
const queued: Array<() => void> = [];
channel.port1.onmessage = () => queued.shift()?.();
/** Runs the next step in a task of its own (no timer clamping). */
const nextTask = () => new Promise<void>((done) => {
  queued.push(done);
  channel.port2.postMessage(null);
});

/**
 * The longest task seen (Long Tasks API: tasks over 50 ms) while `run` runs. Watching starts in a
 * task of its own: the one that called this also received the driver's texts, which is not the
 * page's work.
 */
async function watchingTasks<T>(run: () => Promise<T>): Promise<{ value: T; longest: number }> {
  await nextTask();
  let longest = 0;
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
  });
  observer.observe({ type: "longtask", buffered: false });
  const value = await run();
  await frame();
  observer.disconnect();
  return { value, longest };
}

function place(id: string, left: number): HTMLElement {
  const box = document.createElement("div");
  box.id = id;
  box.style.cssText = `position:fixed;top:0;left:${left}px;width:600px;height:800px;display:flex;flex-direction:column;`;
  document.body.append(box);
  return box;
}

function AppLog() {
  const session = useUiState((state) => state.session);
  return (
    <SessionLog
      session={session}
      readOnly={false}
      focusToken={0}
      context={{
        discussAllowed: true,
        testCommand: null,
        adjustAvailable: false,
        onAdjust: noop,
        onAnswer: async () => undefined,
        onRespond: noop,
        onEditMessage: noop,
        onRemoveMessage: noop,
      }}
    />
  );
}

async function ready(): Promise<void> {
  const style = document.createElement("style");
  style.textContent = themeStyleSheet();
  document.head.append(style);
  coreHost();
  uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } as never });
  dispatchCoreEvent({ type: "session.started", sessionId: SESSION, project: PROJECT, session_id: "motor-1", command: "chat", engine: "claude", model: "m", permissionMode: "default" });
  // The Markdown renderer loads on first use in the application; here once, before measuring.
  await import("../ui/src/conversations/markdown/MarkdownRenderer");
  createRoot(place("app", 0)).render(<AppLog />);
  await frame();
}

const WAIT_LIMIT_MS = 60_000;

/** Until a shown row holds `text` and one more frame is painted; fails after a minute. */
async function paintedWith(root: HTMLElement, text: string): Promise<void> {
  const deadline = performance.now() + WAIT_LIMIT_MS;
  while (!Array.from(root.querySelectorAll(".session-log-row")).some((row) => row.textContent?.includes(text))) {
    if (performance.now() > deadline) throw new Error(`a linha "${text}" não apareceu no log`);
    await frame();
  }
  await frame();
}

window.benchReady = ready();

window.appLoad = async (events, lastText) => {
  const root = document.getElementById("app")!;
  const t0 = performance.now();
  applySessionUpdate(SESSION, { events: EventWindow.of(events) });
  await paintedWith(root, lastText);
  return performance.now() - t0;
};

window.bareLoad = async (texts) => {
  const box = place("bare", 620);
  const t0 = performance.now();
  const scroller = document.createElement("div");
  scroller.style.cssText = "flex:1 1 auto;overflow:auto;white-space:pre-wrap;";
  for (const text of texts) {
    const line = document.createElement("div");
    line.append(document.createTextNode(text));
    scroller.append(line);
  }
  box.append(scroller);
  scroller.scrollTop = scroller.scrollHeight;
  await frame();
  await frame();
  return performance.now() - t0;
};

window.appStream = async (texts, lastMarker) => {
  const root = document.getElementById("app")!;
  const { value, longest } = await watchingTasks(async () => {
    const t0 = performance.now();
    for (const text of texts) {
      await nextTask();
      dispatchCoreEvent({ type: "message.text", sessionId: SESSION, project: PROJECT, text });
    }
    await paintedWith(root, lastMarker);
    return performance.now() - t0;
  });
  return { ms: value, longest };
};

window.bareStream = async (texts) => {
  const scroller = document.querySelector("#bare > div") as HTMLElement;
  const { value, longest } = await watchingTasks(async () => {
    const t0 = performance.now();
    for (const text of texts) {
      await nextTask();
      const line = document.createElement("div");
      line.append(document.createTextNode(text));
      scroller.append(line);
      scroller.firstChild?.remove();
    }
    scroller.scrollTop = scroller.scrollHeight;
    await frame();
    await frame();
    return performance.now() - t0;
  });
  return { ms: value, longest };
};
