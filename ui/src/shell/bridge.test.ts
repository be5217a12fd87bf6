import { afterEach, describe, expect, it, vi } from "vitest";
import { hostBridge, installBridge } from "./bridge";

afterEach(() => {
  delete window.__KORVANE_HOST__;
  delete window.__KORVANE_EVENT__;
  delete window.webkit;
  vi.unstubAllGlobals();
  installBridge(null);
  window.history.replaceState(null, "", "/");
});

describe("desktop host", () => {
  function desktop(reply: (message: { cmd?: string; shell?: string; args: string }) => string) {
    const posted: unknown[] = [];
    window.__KORVANE_HOST__ = { kind: "desktop", label: "project-0123456789ab" };
    window.webkit = {
      messageHandlers: {
        korvane: {
          postMessage: async (message: unknown) => {
            posted.push(message);
            return reply(message as { cmd?: string; args: string });
          },
        },
      },
    };
    return posted;
  }

  it("sends commands with JSON-text arguments and unwraps ok and err answers", async () => {
    const posted = desktop((message) =>
      message.cmd === "project_current" ? '{"ok":{"path":"/p","hasGit":true}}' : '{"err":"Command nada not found"}',
    );
    const bridge = hostBridge();
    expect(bridge.label).toBe("project-0123456789ab");
    await expect(bridge.invoke("project_current", {})).resolves.toEqual({ path: "/p", hasGit: true });
    await expect(bridge.invoke("nada", { a: 1 })).rejects.toBe("Command nada not found");
    expect(posted).toEqual([
      { cmd: "project_current", args: "{}" },
      { cmd: "nada", args: '{"a":1}' },
    ]);
  });

  it("asks for shell operations and delivers injected events to listeners in order", async () => {
    const posted = desktop(() => '{"ok":"2.0.0"}');
    const bridge = hostBridge();
    await expect(bridge.shell("app_version", {})).resolves.toBe("2.0.0");
    expect(posted).toEqual([{ shell: "app_version", args: "{}" }]);
    const seen: unknown[] = [];
    const stop = await bridge.listen("core://event", (payload) => seen.push(payload));
    window.__KORVANE_EVENT__!("core://event", { type: "a" });
    window.__KORVANE_EVENT__!("fs://changed", { path: "/x" });
    window.__KORVANE_EVENT__!("core://event", { type: "b" });
    stop();
    window.__KORVANE_EVENT__!("core://event", { type: "c" });
    expect(seen).toEqual([{ type: "a" }, { type: "b" }]);
  });
});

describe("byte answers of JSON calls", () => {
  function loopback() {
    window.history.replaceState(null, "", "/?label=main&token=t0k");
    vi.stubGlobal("EventSource", class {
      addEventListener() {}
    });
  }
  function desktopHost() {
    window.__KORVANE_HOST__ = { kind: "desktop", label: "main" };
  }

  it.each([
    ["loopback", loopback, "/ipc/metrics_dataset?label=main"],
    ["desktop", desktopHost, "korvane://localhost/ipc/metrics_dataset"],
  ])("%s: posts the arguments as JSON and answers the body's bytes as a stream, unparsed, or rejects with the error value", async (_host, install, url) => {
    install();
    const requests: Array<{ url: string; init: RequestInit }> = [];
    const answers = [
      new Response('{"runs":[]}', { status: 200, headers: { "Content-Type": "application/json" } }),
      new Response('"invalid_range: período inválido"', { status: 400, headers: { "Content-Type": "application/json" } }),
    ];
    vi.stubGlobal("fetch", async (address: string, init: RequestInit) => {
      requests.push({ url: address, init });
      return answers.shift()!;
    });
    const bridge = hostBridge();
    const stream = await bridge.invokeStream("metrics_dataset", { query: { from: 1, to: 2 } });
    await expect(new Response(stream).text()).resolves.toBe('{"runs":[]}');
    await expect(bridge.invokeStream("metrics_dataset", { query: { from: 2, to: 1 } })).rejects.toBe("invalid_range: período inválido");
    expect(requests[0].url).toBe(url);
    expect(new Headers(requests[0].init.headers).get("Content-Type")).toBe("application/json");
    expect(requests[0].init.body).toBe('{"query":{"from":1,"to":2}}');
  });
});

describe("loopback host", () => {
  class FakeEventSource {
    static last: FakeEventSource;
    readonly listeners = new Map<string, Array<(event: MessageEvent | Event) => void>>();
    constructor(readonly url: string) {
      FakeEventSource.last = this;
    }
    addEventListener(name: string, listener: (event: MessageEvent | Event) => void) {
      this.listeners.set(name, [...(this.listeners.get(name) ?? []), listener]);
    }
    fire(name: string, data?: string) {
      for (const listener of this.listeners.get(name) ?? []) listener(new MessageEvent(name, { data }));
    }
  }

  it("posts commands with the token, reads JSON, bytes and error answers", async () => {
    window.history.replaceState(null, "", "/?label=main&token=t0k");
    const requests: Array<{ url: string; init: RequestInit }> = [];
    const answers = [
      new Response('{"a":1}', { status: 200, headers: { "Content-Type": "application/json" } }),
      new Response(new Uint8Array([1, 2]), { status: 200, headers: { "Content-Type": "application/octet-stream" } }),
      new Response('"sem-git"', { status: 400, headers: { "Content-Type": "application/json" } }),
    ];
    vi.stubGlobal("EventSource", FakeEventSource);
    vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
      requests.push({ url, init });
      return answers.shift()!;
    });
    const bridge = hostBridge();
    expect(FakeEventSource.last.url).toBe("/events?label=main&token=t0k");
    await expect(bridge.invoke("git_status", { root: "/p" })).resolves.toEqual({ a: 1 });
    await expect(bridge.invokeRaw("attachments_preview", "x", { "x-korvane-attachments-id": "9" })).resolves.toEqual(
      new Uint8Array([1, 2]),
    );
    await expect(bridge.invoke("git_status", { root: "/q" })).rejects.toBe("sem-git");
    expect(requests[0].url).toBe("/ipc/git_status?label=main");
    expect(new Headers(requests[0].init.headers).get("X-Korvane-Token")).toBe("t0k");
    expect(requests[0].init.body).toBe('{"root":"/p"}');
    const rawHeaders = new Headers(requests[1].init.headers);
    expect(rawHeaders.get("x-korvane-attachments-id")).toBe("9");
    expect(rawHeaders.get("X-Korvane-Token")).toBe("t0k");
  });

  it("resolves a listener once the event stream is open and parses each event's data", async () => {
    window.history.replaceState(null, "", "/?label=main&token=t0k");
    vi.stubGlobal("EventSource", FakeEventSource);
    const bridge = hostBridge();
    const seen: unknown[] = [];
    let registered = false;
    const pending = bridge.listen("app://close-requested", (payload) => seen.push(payload)).then((stop) => {
      registered = true;
      return stop;
    });
    await Promise.resolve();
    expect(registered).toBe(false);
    FakeEventSource.last.fire("open");
    const stop = await pending;
    FakeEventSource.last.fire("app://close-requested", '{"active":[]}');
    stop();
    FakeEventSource.last.fire("app://close-requested", '{"active":[1]}');
    expect(seen).toEqual([{ active: [] }]);
  });

  it("refuses to start outside both hosts", () => {
    expect(() => hostBridge()).toThrow();
  });
});
