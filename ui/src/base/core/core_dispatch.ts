// Hands every core event to the interface's models in one fixed order. A step marked `ignored`
// may throw without consequence; an exception of any other step is logged and stops the steps
// after it for that event.
import { beforeSessionEvent, persistSessionEvent, type PersistBefore } from "../../conversations/conversation_persistence";
import { onPluginInstallEvent } from "../../conversations/plugin_install";
import { routeSessionEvent, isSessionEvent } from "../../conversations/session_routing";
import { applyEngineEvent } from "../../engines/engine_store";
import { recordHistoryFromEvent } from "../../history/history_recorder";
import { resendInitWatches } from "../../home/base/init_watch";
import { logToBackend } from "../adapter";
import { uiStore } from "../store";
import { translate } from "../translate";
import { isCoreEvent, type CoreEvent } from "./core_event";
import { coreHooks } from "./core_hooks";

interface Step {
  name: string;
  ignored: boolean;
  run(event: CoreEvent, context: { before: PersistBefore | null }): void;
}

/** The `core` slice's part of an event; answers whether the session reducer takes the event. */
function applyCoreSlice(event: CoreEvent): boolean {
  if (event.type === "core.ready") {
    const wasDown = uiStore.getState().core.down !== null;
    uiStore.setSlice("core", {
      ready: true,
      down: null,
      harnessRoot: typeof event.harnessRoot === "string" ? event.harnessRoot : null,
      harnessVersion: typeof event.harnessVersion === "string" ? event.harnessVersion : null,
    });
    if (wasDown) resendInitWatches();
    return false;
  }
  return isSessionEvent(event);
}

/** `project.stack` and `init.status` of the window's current project. */
export function applyProjectCoreEvent(event: CoreEvent): void {
  const current = uiStore.getState().project.current;
  if (!current || event.project !== current.path) return;
  if (event.type === "project.stack") {
    uiStore.setSlice("project", {
      testCmd: typeof event.testCmd === "string" ? event.testCmd : null,
      stackRule: event.rule ?? null,
    });
  } else if (event.type === "init.status") {
    uiStore.setSlice("project", { initSteps: Array.isArray(event.steps) ? event.steps : null });
  }
}

const STEPS: readonly Step[] = [
  { name: "persistence.before", ignored: true, run: (event, context) => void (context.before = beforeSessionEvent(event)) },
  {
    name: "session",
    ignored: false,
    run: (event) => {
      if (applyCoreSlice(event)) routeSessionEvent(event);
    },
  },
  { name: "persistence", ignored: true, run: (event, context) => persistSessionEvent(event, context.before) },
  { name: "plugin", ignored: false, run: onPluginInstallEvent },
  { name: "run", ignored: false, run: (event) => coreHooks.runEvent(event) },
  { name: "project", ignored: false, run: applyProjectCoreEvent },
  { name: "engines", ignored: false, run: applyEngineEvent },
  { name: "worktrees", ignored: false, run: (event) => coreHooks.worktreeExecution(event) },
  { name: "history", ignored: false, run: recordHistoryFromEvent },
  { name: "newCard", ignored: true, run: (event) => coreHooks.newCard(event) },
  { name: "notifications", ignored: true, run: (event) => coreHooks.notifyEvent(event) },
];

function runSteps(event: CoreEvent, steps: readonly Step[]): void {
  const context: { before: PersistBefore | null } = { before: null };
  for (const step of steps) {
    try {
      step.run(event, context);
    } catch (error) {
      if (step.ignored) continue;
      logToBackend(translate("log.core.dispatchFailed", { step: step.name, type: event.type, message: String(error) }));
      return;
    }
  }
}

/** Hands one core event to every model in order; anything but an object with a text `type` is dropped. */
export function dispatchCoreEvent(event: unknown): void {
  if (isCoreEvent(event)) runSteps(event, STEPS);
}

const LOCAL_STEPS = STEPS.filter((step) => ["persistence.before", "session", "persistence", "history"].includes(step.name));

/**
 * Hands an event the interface makes itself in place of the core (a conversation the core can
 * no longer end) to the conversation, its file and the history; never to notifications.
 */
export function dispatchLocalEvent(event: CoreEvent): void {
  runSteps(event, LOCAL_STEPS);
}
