import { afterEach, describe, expect, it, vi } from "vitest";
import type { CommandRequest } from "../base/command_request";
import { sampleInput } from "../test/painel_input";
import { buildPainelView } from "./build_view";
import { streamOf } from "../test/byte_streams";
import type { DatasetAnswers } from "./dataset";
import { ViewBuilder } from "./view_builder";
import { PageHost, viewHostOf, type ViewHost, type WorkerReply, type WorkerRequest } from "./view_host";

const { dataset, globalMonth, ...request } = sampleInput();
const text = JSON.stringify(dataset);
const size = new TextEncoder().encode(text).byteLength;
const answers = (size = Infinity): DatasetAnswers => ({ period: { stream: streamOf(text, size) }, month: null, monthFrom: 0 });
const always = () => true;

/** A worker in this thread: it answers as the view worker does, or starts in one of the ways a worker can fail. */
class FakeWorker {
  static started: FakeWorker[] = [];
  onmessage: ((event: MessageEvent<WorkerReply>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  terminated = false;
  readonly transferred: ArrayBuffer[] = [];
  private readonly builder = new ViewBuilder();

  constructor(readonly start: "ready" | "fails" | "silent") {
    FakeWorker.started.push(this);
    queueMicrotask(() => {
      if (start === "ready") this.reply({ ready: true });
      if (start === "fails") this.crash("script refused");
    });
  }

  postMessage(message: WorkerRequest, transfer: Transferable[] = []) {
    this.transferred.push(...(transfer as ArrayBuffer[]));
    queueMicrotask(() => {
      void this.builder.answer(message.call).then((answer) => {
        if (answer) this.reply({ id: message.id, answer });
      });
    });
  }

  crash(message: string) {
    this.onerror?.(new ErrorEvent("error", { message, cancelable: true }));
  }

  terminate() {
    this.terminated = true;
  }

  private reply(data: WorkerReply) {
    if (!this.terminated) this.onmessage?.(new MessageEvent("message", { data }));
  }
}

const starting = (start: FakeWorker["start"]) => () => new FakeWorker(start) as unknown as Worker;

afterEach(() => {
  FakeWorker.started = [];
  vi.unstubAllGlobals();
});

/** A dataset call written out for its reader to send; `part` tells the served answers apart. */
const callOf = (part: string): CommandRequest => ({
  url: "http://127.0.0.1:9/ipc/metrics_dataset?label=main",
  headers: { "Content-Type": "application/json", "X-Korvane-Token": "t0k" },
  body: JSON.stringify({ part }),
});

/**
 * A fetch that answers each call with `serve(part)`: an answer's text (sent in pieces of 100 bytes),
 * null for a body that never ends, or a failed response. Aborting a call errors its body, as a
 * browser's fetch does. Records the calls, and whether their reading was stopped (aborted or cancelled).
 */
function serveCalls(serve: (part: string) => string | null | Response) {
  const calls: Array<{ url: string; init: RequestInit; stopped: boolean }> = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const call = { url, init, stopped: false };
    calls.push(call);
    const served = serve((JSON.parse(String(init.body)) as { part: string }).part);
    if (served instanceof Response) return served;
    const body = new ReadableStream<Uint8Array>({
      cancel: () => void (call.stopped = true),
      start(controller) {
        init.signal?.addEventListener("abort", () => {
          call.stopped = true;
          controller.error(init.signal!.reason);
        });
        if (served === null) return controller.enqueue(new TextEncoder().encode('{"runs":['));
        streamOf(served, 100).pipeTo(new WritableStream({ write: (piece) => controller.enqueue(piece), close: () => controller.close() }));
      },
    });
    return new Response(body, { status: 200, headers: { "Content-Type": "application/json" } });
  });
  return calls;
}

const hosts: Array<[string, () => Promise<ViewHost>]> = [
  ["a worker", () => viewHostOf(starting("ready"))()],
  ["the page", async () => new PageHost()],
];

describe("answers given as calls", () => {
  it.each(hosts)("%s sends the calls and reads the answers itself", async (_host, hostOf) => {
    vi.stubGlobal("Worker", FakeWorker);
    const calls = serveCalls((part) => JSON.stringify(part === "period" ? dataset : globalMonth));
    const host = await hostOf();
    await expect(host.load(1, { period: { request: callOf("period") }, month: { request: callOf("month") }, monthFrom: 0 }, always)).resolves.toEqual({ projects: ["/p/app"] });
    await expect(host.build(1, request)).resolves.toEqual(buildPainelView({ ...request, dataset, globalMonth }));
    expect(calls.map((call) => [call.url, call.init.method, new Headers(call.init.headers).get("X-Korvane-Token"), call.init.body])).toEqual([
      ["http://127.0.0.1:9/ipc/metrics_dataset?label=main", "POST", "t0k", '{"part":"period"}'],
      ["http://127.0.0.1:9/ipc/metrics_dataset?label=main", "POST", "t0k", '{"part":"month"}'],
    ]);
    // Nothing of the answers passed through the page on its way to the worker.
    expect(FakeWorker.started.flatMap((worker) => worker.transferred)).toEqual([]);
  });

  it("in a worker, a newer load's reading stops an older one's, which answers nothing", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const calls = serveCalls((part) => (part === "old" ? null : text));
    const host = await viewHostOf(starting("ready"))();
    let current = 1;
    const older = host.load(1, { period: { request: callOf("old") }, month: null, monthFrom: 0 }, () => current === 1);
    await vi.waitFor(() => expect(calls).toHaveLength(1), { timeout: 5_000 });
    current = 2;
    await expect(host.load(2, { period: { request: callOf("new") }, month: null, monthFrom: 0 }, () => current === 2)).resolves.toEqual({ projects: ["/p/app"] });
    await expect(older).resolves.toBeNull();
    expect(calls[0].stopped).toBe(true);
  });

  it.each(hosts)("%s: a refused call fails the load with the host's error value and stops the other reading", async (_host, hostOf) => {
    vi.stubGlobal("Worker", FakeWorker);
    const refused = () => new Response('"invalid_range: período inválido"', { status: 400, headers: { "Content-Type": "application/json" } });
    const calls = serveCalls((part) => (part === "period" ? refused() : null));
    const host = await hostOf();
    await expect(host.load(1, { period: { request: callOf("period") }, month: { request: callOf("month") }, monthFrom: 0 }, always)).rejects.toBe("invalid_range: período inválido");
    await vi.waitFor(() => expect(calls.find((call) => call.init.body === '{"part":"month"}')?.stopped).toBe(true), { timeout: 5_000 });
  });
});

describe("answers read on the page", () => {
  it("pieces already waiting are handed over a few milliseconds at a time, letting other work run between", async () => {
    const pieceSize = Math.ceil(size / 100);
    const pieces = Math.ceil(size / pieceSize);
    let read = 0;
    const period = streamOf(text, pieceSize).pipeThrough(
      new TransformStream<Uint8Array, Uint8Array>({
        transform(piece, controller) {
          read += 1;
          // Each piece costs the page a little work, as a large answer's pieces do.
          const until = performance.now() + 1;
          while (performance.now() < until);
          controller.enqueue(piece);
        },
      }),
    );
    let readWhenTimerRan = -1;
    setTimeout(() => (readWhenTimerRan = read), 0);
    await expect(new PageHost().load(1, { period: { stream: period }, month: null, monthFrom: 0 }, always)).resolves.toEqual({ projects: ["/p/app"] });
    expect(read).toBe(pieces);
    expect(readWhenTimerRan).toBeGreaterThanOrEqual(0);
    expect(readWhenTimerRan).toBeLessThan(pieces / 2);
  });
});

describe("viewHostOf", () => {
  it("hands the answers to a worker that runs piece by piece, without copying them, and builds there", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const host = await viewHostOf(starting("ready"))();
    await expect(host.load(1, answers(100), always)).resolves.toEqual({ projects: ["/p/app"] });
    await expect(host.build(1, request)).resolves.toEqual(buildPainelView({ ...request, dataset, globalMonth: dataset }));
    const [worker] = FakeWorker.started;
    expect(worker.transferred.map((bytes) => bytes.byteLength)).toEqual(Array.from({ length: Math.ceil(size / 100) }, (_, i) => Math.min(100, size - i * 100)));
    await expect(host.build(7, request)).rejects.toBe("os dados da carga 7 do Painel não estão mais disponíveis");
  });

  it("a piece that is a view into a larger buffer moves as a copy of its own bytes", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const host = await viewHostOf(starting("ready"))();
    const shared = new TextEncoder().encode(`xx${text}yy`);
    const period = new ReadableStream<Uint8Array>({
      start(controller) {
        controller.enqueue(shared.subarray(2, 2 + size));
        controller.close();
      },
    });
    await expect(host.load(1, { period: { stream: period }, month: null, monthFrom: 0 }, always)).resolves.toEqual({ projects: ["/p/app"] });
    expect(FakeWorker.started[0].transferred[0].byteLength).toBe(size);
    expect(shared.byteLength).toBe(size + 4);
  });

  it("a load no longer wanted stops reading, cancels its answers and answers nothing", async () => {
    const host = new PageHost();
    let wanted = true;
    let cancelled = false;
    let pulls = 0;
    const period = new ReadableStream<Uint8Array>({
      pull(controller) {
        pulls += 1;
        controller.enqueue(new TextEncoder().encode(pulls === 1 ? '{"runs":[' : "1,"));
        wanted = pulls < 3;
      },
      cancel() {
        cancelled = true;
      },
    });
    await expect(host.load(1, { period: { stream: period }, month: null, monthFrom: 0 }, () => wanted)).resolves.toBeNull();
    expect(cancelled).toBe(true);
  });

  it("an answer that fails fails the load and cancels the other answer", async () => {
    let cancelled = false;
    const period = new ReadableStream<Uint8Array>({ pull: (controller) => controller.error("conexão perdida") });
    const month = new ReadableStream<Uint8Array>({
      pull: (controller) => controller.enqueue(new TextEncoder().encode(" ")),
      cancel: () => void (cancelled = true),
    });
    await expect(new PageHost().load(1, { period: { stream: period }, month: { stream: month }, monthFrom: 0 }, always)).rejects.toBe("conexão perdida");
    await vi.waitFor(() => expect(cancelled).toBe(true), { timeout: 5_000 });
  });

  it.each([
    ["without worker support", null],
    ["when the worker's script fails to load", "fails"],
    ["when the worker stays silent past the limit", "silent"],
  ] as const)("builds on the page %s", async (_case, start) => {
    if (start) vi.stubGlobal("Worker", FakeWorker);
    else vi.stubGlobal("Worker", undefined);
    const host = await viewHostOf(starting(start ?? "ready"), 20)();
    expect(host).toBeInstanceOf(PageHost);
    expect(FakeWorker.started.every((worker) => worker.terminated)).toBe(true);
    await host.load(1, answers(), always);
    await expect(host.build(1, request)).resolves.toEqual(buildPainelView({ ...request, dataset, globalMonth: dataset }));
  });

  it("a worker that breaks fails its calls, and the next use starts another", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const hostOf = viewHostOf(starting("ready"));
    const first = await hostOf();
    const loading = first.load(1, answers(), always);
    FakeWorker.started[0].crash("out of memory");
    await expect(loading).rejects.toBe("o processamento do Painel parou: out of memory");
    await expect(first.build(1, request)).rejects.toBe("o processamento do Painel parou: out of memory");
    expect(FakeWorker.started[0].terminated).toBe(true);
    const second = await hostOf();
    expect(second).not.toBe(first);
    await expect(second.load(2, answers(), always)).resolves.toEqual({ projects: ["/p/app"] });
    expect(FakeWorker.started).toHaveLength(2);
  });
});
