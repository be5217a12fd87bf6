// Steps of the core dispatcher and of `coreRequest` that belong to the areas (conversations, their
// file and plugins, the engines, the history, the run model, worktree notices, the new-card flow,
// notifications). Each is a no-op until its handler is installed with `installCoreHook`: the
// workbench wires the dispatcher's steps at start, a screen installs its own while it is shown.
import type { CoreEvent } from "./core_event";

export interface CoreHooks {
  /** What the conversation's file needs to know of the session before the event changes it. */
  beforeSession(event: CoreEvent): unknown;
  /** The session reducer's share of an event (any but `core.ready`). */
  sessionEvent(event: CoreEvent): void;
  /** Writes the event into the conversation's file, given what `beforeSession` answered. */
  persistSession(event: CoreEvent, before: unknown): void;
  /** The plugin installer's reaction to an event. */
  pluginInstall(event: CoreEvent): void;
  /** The engine and model lists' reduction of engine events. */
  enginesEvent(event: CoreEvent): void;
  /** The history's recording of sessions and runs. */
  historyEvent(event: CoreEvent): void;
  /** The core is ready again after it went down: watches it held must be asked for anew. */
  coreRecovered(): void;
  /** The run model's reduction of run events. */
  runEvent(event: CoreEvent): void;
  /** Notices about runs and sessions that work in a worktree. */
  worktreeExecution(event: CoreEvent): void;
  /** The Trello new-card flow's reaction to session events. */
  newCard(event: CoreEvent): void;
  /** The notification dispatcher's reaction to a core event. */
  notifyEvent(event: CoreEvent): void;
  /** The user ended or cancelled a session: no notification is due for its end. */
  userEndedSession(project: unknown, sessionId: unknown): void;
  /** A question or permission request was answered. */
  requestAnswered(sessionId: unknown, requestId: unknown): void;
}

const none = () => undefined;
const installed: CoreHooks = {
  beforeSession: none,
  sessionEvent: none,
  persistSession: none,
  pluginInstall: none,
  enginesEvent: none,
  historyEvent: none,
  coreRecovered: none,
  runEvent: none,
  worktreeExecution: none,
  newCard: none,
  notifyEvent: none,
  userEndedSession: none,
  requestAnswered: none,
};

export const coreHooks: Readonly<CoreHooks> = installed;

/** Installs a handler in place of a hook's no-op; answers the function that puts the no-op back. */
export function installCoreHook<K extends keyof CoreHooks>(name: K, handler: CoreHooks[K]): () => void {
  installed[name] = handler;
  return () => {
    if (installed[name] === handler) installed[name] = none as CoreHooks[K];
  };
}
