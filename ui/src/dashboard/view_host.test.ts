import { afterEach, describe, expect, it, vi } from "vitest";
import { sampleInput } from "../test/painel_input";
import { buildPainelView } from "./build_view";
import { streamOf } from "../test/byte_streams";
import type { DatasetAnswers } from "./dataset";
import { ViewBuilder } from "./view_builder";
import { PageHost, viewHostOf, type WorkerReply, type WorkerRequest } from "./view_host";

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
