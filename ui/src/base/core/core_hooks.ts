// Steps of the core dispatcher and of `coreRequest` that belong to screens built elsewhere (the
// run model, worktree notices, the new-card flow, notifications). Each is a no-op until its
// module installs its handler with `installCoreHook`.
import type { CoreEvent } from "./core_event";

export interface CoreHooks {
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
