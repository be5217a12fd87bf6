import { afterEach, describe, expect, it, vi } from "vitest";
import { commandStreamRequest } from "./adapter";
import { hostBridge, installBridge } from "./bridge";
import { openCommandStream } from "./command_request";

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
      // The loopback host's event stream stays open and silent.
      if (address.startsWith("/events?")) return new Response(new ReadableStream(), { status: 200, headers: { "Content-Type": "text/event-stream" } });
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

  it("loopback: the call written out for a worker answers as the page's own call does; the desktop host offers none", async () => {
    desktopHost();
    expect(commandStreamRequest("metrics_dataset", { query: { from: 1, to: 2 } })).toBeNull();
    delete window.__KORVANE_HOST__;
    installBridge(null);

    loopback();
    vi.stubGlobal("fetch", async (address: string) => {
      if (address.startsWith("/events?")) return new Response(new ReadableStream(), { status: 200, headers: { "Content-Type": "text/event-stream" } });
      throw new Error("the page sent the call itself");
    });
    const request = commandStreamRequest("metrics_dataset", { query: { from: 1, to: 2 } })!;
    expect(request).toEqual({
      url: new URL("/ipc/metrics_dataset?label=main", window.location.href).href,
      headers: { "Content-Type": "application/json", "X-Korvane-Token": "t0k" },
      body: '{"query":{"from":1,"to":2}}',
    });
    const answers = [
      new Response('{"runs":[]}', { status: 200, headers: { "Content-Type": "application/json" } }),
      new Response('"invalid_range: período inválido"', { status: 400, headers: { "Content-Type": "application/json" } }),
    ];
    const sent: Array<{ url: string; init: RequestInit }> = [];
    vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
      sent.push({ url, init });
      return answers.shift()!;
    });
    await expect(new Response(await openCommandStream(request)).text()).resolves.toBe('{"runs":[]}');
    await expect(openCommandStream(request)).rejects.toBe("invalid_range: período inválido");
    expect(sent[0]).toMatchObject({ url: request.url, init: { method: "POST", body: request.body } });
    expect(new Headers(sent[0].init.headers).get("X-Korvane-Token")).toBe("t0k");
  });
});

describe("loopback host", () => {
  /** The host's event stream: what the test writes reaches the page as the body's bytes. */
  function eventStream() {
    const encoder = new TextEncoder();
    let sink!: ReadableStreamDefaultController<Uint8Array>;
    const body = new ReadableStream<Uint8Array>({ start: (controller) => void (sink = controller) });
    return {
      response: () => new Response(body, { status: 200, headers: { "Content-Type": "text/event-stream" } }),
      write: (text: string) => sink.enqueue(encoder.encode(text)),
      close: () => sink.close(),
    };
  }

  /** A fetch that answers the event stream itself and the other requests in order from `answers`. */
  function loopbackFetch(stream: { response(): Response } | null, answers: Response[] = []) {
    const requests: Array<{ url: string; init: RequestInit }> = [];
    let streamAsked!: () => void;
    const streamed = new Promise<void>((resolve) => (streamAsked = resolve));
    let answerStream!: (response: Response) => void;
    const streamAnswer = new Promise<Response>((resolve) => (answerStream = resolve));
    vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
      requests.push({ url, init });
      if (url.startsWith("/events?")) {
        streamAsked();
        return streamAnswer;
      }
      return answers.shift()!;
    });
    return { requests, streamed, open: () => answerStream(stream!.response()) };
  }

  it("posts commands with the token, reads JSON, bytes and error answers", async () => {
    window.history.replaceState(null, "", "/?label=main&token=t0k");
    const { requests, streamed } = loopbackFetch(null, [
      new Response('{"a":1}', { status: 200, headers: { "Content-Type": "application/json" } }),
      new Response(new Uint8Array([1, 2]), { status: 200, headers: { "Content-Type": "application/octet-stream" } }),
      new Response('"sem-git"', { status: 400, headers: { "Content-Type": "application/json" } }),
    ]);
    const bridge = hostBridge();
    await streamed;
    expect(requests.shift()!.url).toBe("/events?label=main&token=t0k");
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
    const stream = eventStream();
    const { open } = loopbackFetch(stream);
    const bridge = hostBridge();
    const seen: unknown[] = [];
    let registered = false;
    const pending = bridge.listen("app://close-requested", (payload) => seen.push(payload)).then((stop) => {
      registered = true;
      return stop;
    });
    await Promise.resolve();
    expect(registered).toBe(false);
    open();
    const stop = await pending;
    const delivered = new Promise<void>((resolve) => bridge.listen("pty://exit/1", () => resolve()));
    stream.write(': connected\n\nevent: app://close-requested\ndata: {"active":[]}\n\nevent: pty://data/1\ndata: not json\n\n');
    stream.write('event: pty://exit/1\ndata: {"code":0}\n\n');
    await delivered;
    stop();
    const after = new Promise<void>((resolve) => bridge.listen("pty://exit/2", () => resolve()));
    stream.write('event: app://close-requested\ndata: {"active":[1]}\n\nevent: pty://exit/2\ndata: null\n\n');
    await after;
    expect(seen).toEqual([{ active: [] }]);
  });

  it("asks for the event stream again when it drops, and gives up when the host refuses it", async () => {
    window.history.replaceState(null, "", "/?label=main&token=t0k");
    const first = eventStream();
    const second = eventStream();
    const answers = [first.response(), second.response(), new Response("token inválido", { status: 403 })];
    const asked: Array<() => void> = [];
    let askedAgain = new Promise<void>((resolve) => asked.push(resolve));
    vi.stubGlobal("fetch", async () => {
      asked.shift()?.();
      return answers.shift()!;
    });
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const bridge = hostBridge();
    const seen: unknown[] = [];
    await bridge.listen("fs://changed", (payload) => seen.push(payload));
    askedAgain = new Promise<void>((resolve) => asked.push(resolve));
    first.close();
    await askedAgain;
    const delivered = new Promise<void>((resolve) => bridge.listen("fs://changed", () => resolve()));
    second.write('event: fs://changed\ndata: {"path":"/x"}\n\n');
    await delivered;
    expect(seen).toEqual([{ path: "/x" }]);
    askedAgain = new Promise<void>((resolve) => asked.push(resolve));
    second.close();
    await askedAgain;
    await vi.waitFor(() => expect(console.error).toHaveBeenCalledWith(expect.stringContaining("HTTP 403")));
    expect(answers).toEqual([]);
  });

  it("refuses to start outside both hosts", () => {
    expect(() => hostBridge()).toThrow();
  });
});
