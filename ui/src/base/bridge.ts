// The page side of the host bridge: how this page reaches the host that shows it. Two hosts speak
// the same protocol: the desktop host injects `window.__KORVANE_HOST__` and delivers events through
// `window.__KORVANE_EVENT__`; the loopback test host serves the page with `?label=&token=` and
// delivers events as Server-Sent Events, read from a fetch body. Only the command adapter uses
// this module.

import type { CommandRequest } from "./command_request";
import { readEventStream } from "./event_stream";
import { readIpcAnswer, readIpcStream } from "./ipc_answer";

export type HostKind = "desktop" | "loopback";

export type EventHandler = (payload: unknown) => void;

/** A raw byte answer of a command. */
export type ByteAnswer = Uint8Array;

export interface Bridge {
  readonly kind: HostKind;
  readonly label: string;
  /** Calls a command with a JSON argument object; rejects with the host's error value. */
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Calls a command with a raw body and its headers; answers JSON or bytes. */
  invokeRaw(command: string, body: BodyInit, headers: Record<string, string>): Promise<unknown>;
  /** Calls a command with a JSON argument object; answers the result's JSON text as a stream of bytes, unparsed. */
  invokeStream(command: string, args: Record<string, unknown>): Promise<ReadableStream<Uint8Array>>;
  /**
   * The call written out as a request that a worker of this page can send itself; absent or null
   * where the host has no such road.
   */
  streamRequest?(command: string, args: Record<string, unknown>): CommandRequest | null;
  /** Asks the host for one of its shell operations. */
  shell(operation: string, args: Record<string, unknown>): Promise<unknown>;
  /** Registers a handler for an event addressed to this window; resolves with its remover. */
  listen(event: string, handler: EventHandler): Promise<() => void>;
}

interface DesktopHostInfo {
  kind: "desktop";
  label: string;
}

interface DesktopMessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __KORVANE_HOST__?: DesktopHostInfo;
    __KORVANE_EVENT__?: (name: string, payload: unknown) => void;
    webkit?: { messageHandlers?: { korvane?: DesktopMessageHandler } };
  }
}

/** Keeps the handlers of each event name and calls them in registration order. */
class ListenerTable {
  private readonly handlers = new Map<string, Set<EventHandler>>();

  add(event: string, handler: EventHandler): () => void {
    let set = this.handlers.get(event);
    if (!set) {
      set = new Set();
      this.handlers.set(event, set);
    }
    const entry: EventHandler = (payload) => handler(payload);
    set.add(entry);
    return () => {
      const current = this.handlers.get(event);
      if (!current) return;
      current.delete(entry);
      if (current.size === 0) this.handlers.delete(event);
    };
  }

  has(event: string): boolean {
    return this.handlers.has(event);
  }

  dispatch(event: string, payload: unknown): void {
    const set = this.handlers.get(event);
    if (!set) return;
    for (const handler of [...set]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(`[ui] handler of ${event} failed`, error);
      }
    }
  }
}

function jsonRequest(args: Record<string, unknown>): RequestInit {
  return {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
  };
}

class DesktopBridge implements Bridge {
  readonly kind = "desktop" as const;
  private readonly listeners = new ListenerTable();

  constructor(readonly label: string) {
    window.__KORVANE_EVENT__ = (name, payload) => this.listeners.dispatch(name, payload);
  }

  private async post(message: Record<string, unknown>): Promise<unknown> {
    const handler = window.webkit?.messageHandlers?.korvane;
    if (!handler) throw "ponte do host indisponível";
    const reply = await handler.postMessage(message);
    const answer = (typeof reply === "string" ? JSON.parse(reply) : reply) as {
      ok?: unknown;
      err?: unknown;
    };
    if (answer && "err" in answer) throw answer.err;
    return answer?.ok ?? null;
  }

  invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    return this.post({ cmd: command, args: JSON.stringify(args) });
  }

  async invokeRaw(command: string, body: BodyInit, headers: Record<string, string>) {
    return readIpcAnswer(await fetch(this.ipcUrl(command), { method: "POST", body, headers }));
  }

  // The script-message road hands the answer over as one string to parse on the page; the
  // scheme's road gives its bytes. It offers no request for a worker: the engine carries a
  // worker's loads through the page's own loader, so the page reads the answer itself.
  async invokeStream(command: string, args: Record<string, unknown>) {
    return readIpcStream(await fetch(this.ipcUrl(command), jsonRequest(args)));
  }

  private ipcUrl(command: string): string {
    return `korvane://localhost/ipc/${encodeURIComponent(command)}`;
  }

  shell(operation: string, args: Record<string, unknown>): Promise<unknown> {
    return this.post({ shell: operation, args: JSON.stringify(args) });
  }

  async listen(event: string, handler: EventHandler): Promise<() => void> {
    return this.listeners.add(event, handler);
  }
}

/** The pause before the event stream is asked for again after it dropped. */
const RECONNECT_MS = 1000;

class LoopbackBridge implements Bridge {
  readonly kind = "loopback" as const;
  private readonly listeners = new ListenerTable();
  private readonly opened: Promise<void>;

  constructor(
    readonly label: string,
    private readonly token: string,
  ) {
    const query = new URLSearchParams({ label, token });
    this.opened = new Promise((resolve) => void this.follow(`/events?${query}`, resolve));
  }

  /**
   * Follows the event stream for the page's life, asking for it again when it drops; a stream
   * the host refuses is not asked for again.
   */
  private async follow(url: string, opened: () => void): Promise<void> {
    for (;;) {
      try {
        const response = await fetch(url, { headers: { Accept: "text/event-stream" }, cache: "no-store" });
        if (!response.ok || !response.body) {
          console.error(`[ui] fluxo de eventos recusado: HTTP ${response.status}`);
          return;
        }
        opened();
        await readEventStream(response.body, (name, data) => this.deliver(name, data));
      } catch {
        // The connection dropped: ask again below.
      }
      await new Promise((resume) => setTimeout(resume, RECONNECT_MS));
    }
  }

  private deliver(event: string, data: string): void {
    if (!this.listeners.has(event)) return;
    let payload: unknown;
    try {
      payload = data === "" ? null : JSON.parse(data);
    } catch (error) {
      console.error(`[ui] evento ${event} ilegível`, error);
      return;
    }
    this.listeners.dispatch(event, payload);
  }

  private url(path: string): string {
    return `${path}?${new URLSearchParams({ label: this.label })}`;
  }

  private request(path: string, init: RequestInit): Promise<Response> {
    const headers = new Headers(init.headers);
    headers.set("X-Korvane-Token", this.token);
    return fetch(this.url(path), { ...init, headers });
  }

  private async send(path: string, init: RequestInit): Promise<unknown> {
    return readIpcAnswer(await this.request(path, init));
  }

  invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    return this.send(`/ipc/${encodeURIComponent(command)}`, jsonRequest(args));
  }

  invokeRaw(command: string, body: BodyInit, headers: Record<string, string>) {
    return this.send(`/ipc/${encodeURIComponent(command)}`, { method: "POST", body, headers });
  }

  async invokeStream(command: string, args: Record<string, unknown>) {
    return readIpcStream(await this.request(`/ipc/${encodeURIComponent(command)}`, jsonRequest(args)));
  }

  // A worker's fetch runs on the worker's own thread here, so a large answer is best read there.
  streamRequest(command: string, args: Record<string, unknown>): CommandRequest {
    return {
      url: new URL(this.url(`/ipc/${encodeURIComponent(command)}`), window.location.href).href,
      headers: { "Content-Type": "application/json", "X-Korvane-Token": this.token },
      body: JSON.stringify(args),
    };
  }

  shell(operation: string, args: Record<string, unknown>): Promise<unknown> {
    return this.send(`/shell/${encodeURIComponent(operation)}`, jsonRequest(args));
  }

  async listen(event: string, handler: EventHandler): Promise<() => void> {
    const remove = this.listeners.add(event, handler);
    await this.opened;
    return remove;
  }
}

let current: Bridge | null = null;

/** The bridge of the host that shows this page, detected once. Throws outside both hosts. */
export function hostBridge(): Bridge {
  if (current) return current;
  const desktop = window.__KORVANE_HOST__;
  if (desktop && desktop.kind === "desktop") {
    current = new DesktopBridge(desktop.label);
    return current;
  }
  const query = new URLSearchParams(window.location.search);
  const label = query.get("label");
  const token = query.get("token");
  if (label && token) {
    current = new LoopbackBridge(label, token);
    return current;
  }
  throw new Error("host desconhecido: a página não está num host do Korvane");
}

/** Replaces the detected bridge; tests install a fake host through this. */
export function installBridge(bridge: Bridge | null): void {
  current = bridge;
}
