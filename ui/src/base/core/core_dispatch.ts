// Hands every core event to the interface's models in one fixed order. The areas' steps are hooks
// the workbench installs at start (`core_hooks.ts`). A step marked `ignored` may throw without
// consequence; an exception of any other step is logged and stops the steps after it for that
// event.
import { logToBackend } from "../adapter";
import { uiStore } from "../store";
import { translate } from "../translate";
import { isCoreEvent, type CoreEvent } from "./core_event";
import { coreHooks } from "./core_hooks";

interface Step {
  name: string;
  ignored: boolean;
  run(event: CoreEvent, context: { before: unknown }): void;
}

/** The `core` slice's part of an event; answers whether the session step takes the event. */
function applyCoreSlice(event: CoreEvent): boolean {
  if (event.type === "core.ready") {
    const wasDown = uiStore.getState().core.down !== null;
    uiStore.setSlice("core", {
      ready: true,
      down: null,
      harnessRoot: typeof event.harnessRoot === "string" ? event.harnessRoot : null,
      harnessVersion: typeof event.harnessVersion === "string" ? event.harnessVersion : null,
    });
    if (wasDown) coreHooks.coreRecovered();
    return false;
  }
  return true;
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
  { name: "persistence.before", ignored: true, run: (event, context) => void (context.before = coreHooks.beforeSession(event)) },
  {
    name: "session",
    ignored: false,
    run: (event) => {
      if (applyCoreSlice(event)) coreHooks.sessionEvent(event);
    },
  },
  { name: "persistence", ignored: true, run: (event, context) => coreHooks.persistSession(event, context.before) },
  { name: "plugin", ignored: false, run: (event) => coreHooks.pluginInstall(event) },
  { name: "run", ignored: false, run: (event) => coreHooks.runEvent(event) },
  { name: "project", ignored: false, run: applyProjectCoreEvent },
  { name: "engines", ignored: false, run: (event) => coreHooks.enginesEvent(event) },
  { name: "worktrees", ignored: false, run: (event) => coreHooks.worktreeExecution(event) },
  { name: "history", ignored: false, run: (event) => coreHooks.historyEvent(event) },
  { name: "newCard", ignored: true, run: (event) => coreHooks.newCard(event) },
  { name: "notifications", ignored: true, run: (event) => coreHooks.notifyEvent(event) },
];

function runSteps(event: CoreEvent, steps: readonly Step[]): void {
  const context: { before: unknown } = { before: null };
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
