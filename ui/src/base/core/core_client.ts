// The interface's one door to the core: requests through `core_request`, the window's core
// events and the core's termination notice, and waiting for a run's snapshot.
import { invokeCommand, listenOwnWindow, subscribeUntilTeardown } from "../adapter";
import { uiStore } from "../store";
import { isCoreEvent } from "./core_event";
import { coreHooks } from "./core_hooks";
import { dispatchCoreEvent } from "./core_dispatch";

export const RUN_SNAPSHOT_TIMEOUT_MS = 3000;

type Payload = Record<string, unknown> & { type: string };

function safely(step: () => void): void {
  try {
    step();
  } catch {
    // These observers never stop a request.
  }
}

/** Sends one request to the core; resolves when the backend took it, rejects with its error text. */
export async function coreRequest(payload: Payload): Promise<unknown> {
  if (payload.type === "session.end" || payload.type === "session.cancel") {
    safely(() => coreHooks.userEndedSession(payload.project, payload.sessionId));
  }
  const answer = await invokeCommand("core_request", { payload });
  if (payload.type === "session.answer" || payload.type === "permission.respond") {
    safely(() => coreHooks.requestAnswered(payload.sessionId, payload.request_id));
  }
  return answer;
}

export interface CoreDownPayload {
  code?: unknown;
  restarting?: unknown;
  restarts?: unknown;
  updated?: unknown;
}

type DownHandler = (payload: CoreDownPayload) => void;
const downHandlers: DownHandler[] = [];

/** Runs the handler on every `core://down` after the `core` slice took it; answers its remover. */
export function onCoreDown(handler: DownHandler): () => void {
  downHandlers.push(handler);
  return () => {
    const index = downHandlers.indexOf(handler);
    if (index >= 0) downHandlers.splice(index, 1);
  };
}

function applyCoreDown(payload: unknown): void {
  const down = (payload ?? {}) as CoreDownPayload;
  uiStore.setSlice("core", {
    ready: false,
    notTaking: false,
    down: {
      code: typeof down.code === "number" ? down.code : null,
      restarting: down.restarting === true,
      restarts: typeof down.restarts === "number" ? down.restarts : 0,
      updated: down.updated === true,
    },
  });
  for (const handler of [...downHandlers]) {
    try {
      handler(down);
    } catch (error) {
      console.error("[ui] core://down", error);
    }
  }
}

/** `core://input`: whether the core takes the input written for it. */
function applyCoreInput(payload: unknown): void {
  const taking = (payload as { taking?: unknown } | null)?.taking;
  uiStore.setSlice("core", { notTaking: taking === false });
}

/**
 * Follows this window's core events, the core's termination and whether it takes its input;
 * answers the function that stops the three.
 */
export function subscribeCore(): () => void {
  const stopEvents = subscribeUntilTeardown(() => listenOwnWindow("core://event", dispatchCoreEvent));
  const stopDown = subscribeUntilTeardown(() => listenOwnWindow("core://down", applyCoreDown));
  const stopInput = subscribeUntilTeardown(() => listenOwnWindow("core://input", applyCoreInput));
  return () => {
    stopEvents();
    stopDown();
    stopInput();
  };
}

/**
 * The core's `run.snapshot` of this run: resolves with the matching event, rejects with the
 * request's error or, after 3000 ms without one, "run.snapshot timeout". Settles once.
 */
export function requestRunSnapshot(project: string, runId: string): Promise<Record<string, unknown>> {
  return new Promise((resolve, reject) => {
    let settled = false;
    let stop: () => void = () => undefined;
    const finish = (settle: () => void) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      stop();
      settle();
    };
    const timer = setTimeout(() => finish(() => reject(new Error("run.snapshot timeout"))), RUN_SNAPSHOT_TIMEOUT_MS);
    stop = subscribeUntilTeardown(() =>
      listenOwnWindow("core://event", (event) => {
        if (!isCoreEvent(event) || event.type !== "run.snapshot") return;
        if (event.project !== project || event.runId !== runId) return;
        finish(() => resolve(event));
      }),
    );
    if (settled) stop();
    coreRequest({ type: "run.snapshot", project, runId }).catch((error) => finish(() => reject(error)));
  });
}

export interface HarnessInfo {
  version?: string | null;
  [field: string]: unknown;
}

export function fetchHarnessInfo(): Promise<HarnessInfo | null> {
  return invokeCommand<HarnessInfo | null>("harness_info");
}

/** The harness version, or null when the answer holds none. */
export async function fetchHarnessVersion(): Promise<string | null> {
  const info = await fetchHarnessInfo();
  return typeof info?.version === "string" ? info.version : null;
}
