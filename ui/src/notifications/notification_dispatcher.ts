// Turns core events into notifications: each one at most once per window, recorded in the centre,
// then played and shown by the user's preferences and the window's focus. Sessions the user ended
// himself give no notice of their end.
import type { CoreEvent } from "../base/core/core_event";
import { errorText, logToBackend, notifyPopup, notifySound, windowHasFocus } from "../base/adapter";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { addNotification, type NotificationKind } from "./notification_center";

interface Pending {
  key: string;
  kind: NotificationKind;
  title: string;
  body: string;
}

interface KnownSession {
  command: string;
  project: string;
  sessionId: string | null;
}

interface WaitingRequest {
  sessionId: string;
  requestId: string;
}

export interface DispatcherEffects {
  hasFocus(): boolean;
  sound(): Promise<unknown>;
  popup(title: string, body: string): Promise<unknown>;
  log(message: string): void;
  activateSession(sessionId: string): void;
}

const SESSION_COMMANDS: Readonly<Record<string, string>> = { init: "init", planning: "planning", "ai-context": "aiContext" };

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** The last part of a project path; the whole path when nothing is left. */
export function projectName(path: string): string {
  const parts = path.split(/[\\/]+/).filter((part) => part !== "");
  return parts.length > 0 ? parts[parts.length - 1] : path;
}

export class NotificationDispatcher {
  private readonly sessions = new Map<string, KnownSession>();
  private readonly current = new Map<string, string>();
  private readonly byInterfaceId = new Map<string, string>();
  private readonly userEnded = new Set<string>();
  private readonly pendingUserEnds = new Set<string>();
  private readonly pendingProjectEnds = new Set<string>();
  private readonly delivered = new Set<string>();
  private queue: Pending[] = [];
  private waiting: WaitingRequest[] = [];

  constructor(private readonly effects: DispatcherEffects) {}

  onEvent(event: CoreEvent): void {
    this.recordSession(event);
    const pending = this.notificationOf(event);
    this.forgetEndedSession(event);
    if (!pending || this.delivered.has(pending.key)) return;
    this.delivered.add(pending.key);
    if (event.type === "ask.user" || event.type === "permission.request") {
      this.dropWaiting((request) => request.sessionId === text(event.sessionId) && request.requestId === text(event.request_id));
      this.waiting.push({ sessionId: text(event.sessionId), requestId: text(event.request_id) });
    }
    try {
      addNotification(pending.kind, pending.title, pending.body);
    } catch {
      // The centre is a record; delivering the notice matters more.
    }
    this.queue.push(pending);
    this.flush();
  }

  private recordSession(event: CoreEvent): void {
    if (event.type === "session.waiting" && event.pending === false) {
      this.dropWaiting((request) => request.sessionId === text(event.sessionId) && request.requestId === text(event.request_id));
      return;
    }
    if (event.type !== "session.started") return;
    const engineId = text(event.session_id);
    const project = text(event.project);
    const sessionId = text(event.sessionId) || null;
    this.sessions.set(engineId, { command: text(event.command), project, sessionId });
    this.current.set(project, engineId);
    if (sessionId) this.byInterfaceId.set(sessionId, engineId);
    let ended = this.pendingProjectEnds.delete(project);
    if (sessionId && this.pendingUserEnds.delete(sessionId)) ended = true;
    if (ended) this.userEnded.add(engineId);
  }

  private notificationOf(event: CoreEvent): Pending | null {
    const project = text(event.project);
    switch (event.type) {
      case "ask.user":
      case "permission.request": {
        const ask = event.type === "ask.user";
        return {
          key: `${ask ? "ask" : "permission"}:${text(event.sessionId)}:${text(event.request_id)}`,
          kind: ask ? "ask" : "permission",
          title: translate(ask ? "notifications.title.ask" : "notifications.title.permission"),
          body: projectName(project),
        };
      }
      case "session.result":
        return this.sessionNotification(event);
      case "run.finished":
        return runNotification(event);
      default:
        return null;
    }
  }

  private sessionNotification(event: CoreEvent): Pending | null {
    const engineId = text(event.session_id);
    const session = this.sessions.get(engineId);
    if (!session) return null;
    const command = SESSION_COMMANDS[session.command];
    if (!command) return null;
    const interfaceId = text(event.sessionId) || session.sessionId;
    if (this.userEnded.has(engineId) || this.pendingProjectEnds.has(session.project)) return null;
    if (interfaceId && this.pendingUserEnds.has(interfaceId)) return null;
    const outcome = event.is_error === true ? "error" : "done";
    return {
      key: `session:${engineId}`,
      kind: "session",
      title: translate(`notifications.title.${command}.${outcome}`),
      body: projectName(session.project || text(event.project)),
    };
  }

  private forgetEndedSession(event: CoreEvent): void {
    if (event.type !== "session.result") return;
    const project = text(event.project);
    const engineId = text(event.session_id);
    this.pendingProjectEnds.delete(project);
    if (this.current.get(project) === engineId) this.current.delete(project);
    const sessionId = text(event.sessionId);
    if (sessionId) {
      this.pendingUserEnds.delete(sessionId);
      this.byInterfaceId.delete(sessionId);
      this.dropWaiting((request) => request.sessionId === sessionId);
    }
  }

  private dropWaiting(matches: (request: WaitingRequest) => boolean): void {
    this.waiting = this.waiting.filter((request) => !matches(request));
  }

  /** Delivers the waiting notices once the preferences are loaded. */
  flush(): void {
    if (this.queue.length === 0 || !uiStore.getState().notifications.loaded) return;
    const batch = this.queue;
    this.queue = [];
    const focused = this.effects.hasFocus();
    for (const pending of batch) this.deliver(pending, focused);
  }

  private deliver(pending: Pending, focused: boolean): void {
    const { muted, sound, popup } = uiStore.getState().notifications;
    const log = this.effects.log;
    if (muted) {
      log(translate("notifications.log.muted", { key: pending.key }));
      return;
    }
    const shown = popup && !focused;
    log(
      translate("notifications.log.delivered", {
        key: pending.key,
        sound: String(sound),
        shown: String(shown),
        popup: String(popup),
        focused: String(focused),
      }),
    );
    const failed = (kind: string) => (error: unknown) =>
      log(translate("notifications.log.failed", { key: pending.key, kind, message: errorText(error) }));
    if (sound) this.effects.sound().catch(failed(translate("notifications.log.kind.sound")));
    if (shown) this.effects.popup(pending.title, pending.body).catch(failed(translate("notifications.log.kind.popup")));
  }

  /** The user ended or cancelled a session (by its interface id, else the project's current one). */
  markUserEnded(project: unknown, sessionId: unknown): void {
    const id = text(sessionId);
    if (id) {
      this.dropWaiting((request) => request.sessionId === id);
      const engineId = this.byInterfaceId.get(id);
      if (engineId) this.userEnded.add(engineId);
      else this.pendingUserEnds.add(id);
      return;
    }
    const engineId = this.current.get(text(project));
    if (engineId) this.userEnded.add(engineId);
    else this.pendingProjectEnds.add(text(project));
  }

  markAnswered(sessionId: unknown, requestId: unknown): void {
    this.dropWaiting((request) => request.sessionId === text(sessionId) && request.requestId === text(requestId));
  }

  /** The window gained the focus: the conversation of the latest question or permission comes forward. */
  onFocus(): void {
    const latest = this.waiting[this.waiting.length - 1];
    if (!latest) return;
    this.dropWaiting((request) => request.sessionId === latest.sessionId);
    this.effects.activateSession(latest.sessionId);
  }
}

function runNotification(event: CoreEvent): Pending | null {
  const status = text(event.status);
  if (status !== "finished" && status !== "failed") return null;
  const project = text(event.project);
  const name = projectName(project);
  const run = text(event.run) || String(event.endedAt ?? "");
  const phase = (event.meta as { phase_cur?: unknown } | undefined)?.phase_cur;
  let body = translate("notifications.body.runFinished", { project: name });
  if (status === "failed") {
    body = phase === undefined || phase === null || phase === "" ? name : translate("notifications.body.runFailed", { project: name, phase: String(phase) });
  }
  return {
    key: `run:${project}|${run}`,
    kind: "run",
    title: translate(status === "finished" ? "notifications.title.runFinished" : "notifications.title.runFailed"),
    body,
  };
}

/** The effects of a real window: the backend's sound and popup, its log, the window's focus and tabs. */
export function windowEffects(activateSession: (sessionId: string) => void): DispatcherEffects {
  return { hasFocus: windowHasFocus, sound: notifySound, popup: notifyPopup, log: logToBackend, activateSession };
}
