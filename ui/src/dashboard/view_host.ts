// The page's side of the dashboard's view builder: a worker when one starts, the page itself when
// none can (no worker support, or the host refuses its script). The worker sends the answers'
// calls and reads them itself where the host allows it; elsewhere the page reads them and hands
// the bytes over piece by piece as they arrive, without a copy. Only the small views come back.
import { openCommandStream, type CommandRequest } from "../base/command_request";
import type { DatasetAnswer, DatasetAnswers } from "./dataset";
import type { PainelView } from "./types";
import { ViewBuilder, type AnswerPart, type BuilderAnswer, type BuilderCall, type LoadSummary, type ViewRequest } from "./view_builder";

export interface WorkerRequest {
  id: number;
  call: BuilderCall;
}

export type WorkerReply = { ready: true } | { id: number; answer: BuilderAnswer };

export interface ViewHost {
  /**
   * Has a load's answers read and answers what the page needs of them; null, with their reading
   * stopped, once `wanted` no longer holds (a reading in the worker stops when a newer load's
   * reading starts).
   */
  load(load: number, answers: DatasetAnswers, wanted: () => boolean): Promise<LoadSummary | null>;
  /** The view of a load's datasets with the rest of the input. */
  build(load: number, request: ViewRequest): Promise<PainelView>;
}

/** How long a new worker may take to say it runs before the page builds by itself. */
export const WORKER_START_LIMIT_MS = 10_000;

const settled = <T>(answer: BuilderAnswer): Promise<T> => (answer.ok ? Promise.resolve(answer.value as T) : Promise.reject(answer.error));

/** How long the page may hand pieces over in one go before it lets a frame and other work run. */
export const HANDOVER_SLICE_MS = 8;

/** Resolves in a later task, after what waits on the page (a message to itself: no timer delay). */
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

interface AnswerStreams {
  period: ReadableStream<Uint8Array>;
  month: ReadableStream<Uint8Array> | null;
}

/** A load's answers as streams on the page, the calls left to it sent; when one fails, the others are cancelled. */
async function pageStreams(answers: DatasetAnswers): Promise<AnswerStreams> {
  const parts = [answers.period, ...(answers.month ? [answers.month] : [])];
  const opened = await Promise.allSettled(parts.map((answer) => ("stream" in answer ? answer.stream : openCommandStream(answer.request))));
  const failure = opened.find((result) => result.status === "rejected");
  if (failure) {
    for (const result of opened) if (result.status === "fulfilled") void result.value.cancel();
    throw failure.reason;
  }
  const [period, month = null] = opened.map((result) => (result as PromiseFulfilledResult<ReadableStream<Uint8Array>>).value);
  return { period, month };
}

/** The calls of a load's answers, by part, when every one of them is left to the reader to send. */
function requestsOf(answers: DatasetAnswers): Array<[AnswerPart, CommandRequest]> | null {
  const parts: Array<[AnswerPart, DatasetAnswer]> = [["period", answers.period]];
  if (answers.month) parts.push(["month", answers.month]);
  const requests = parts.flatMap(([part, answer]): Array<[AnswerPart, CommandRequest]> => ("request" in answer ? [[part, answer.request]] : []));
  return requests.length === parts.length ? requests : null;
}

/**
 * Reads a load's answers on the page, handing each piece to `post` as it arrives; false once the
 * load is no longer wanted. Pieces that queued up while the page was busy are handed over a few
 * milliseconds at a time, so they never hold a frame back. When one answer fails, the other is
 * cancelled too.
 */
async function handOver(load: number, answers: AnswerStreams, wanted: () => boolean, post: (call: BuilderCall, transfer: Transferable[]) => void): Promise<boolean> {
  let failed = false;
  let sliceStart = performance.now();
  const pump = async (stream: ReadableStream<Uint8Array>, part: AnswerPart) => {
    const reader = stream.getReader();
    try {
      for (;;) {
        if (performance.now() - sliceStart >= HANDOVER_SLICE_MS) {
          await nextTask();
          sliceStart = performance.now();
        }
        if (failed || !wanted()) {
          await reader.cancel();
          return false;
        }
        const { done, value } = await reader.read();
        if (done) return true;
        // A piece that is a view into a larger buffer is copied, so only its own bytes move.
        const own = value.byteOffset === 0 && value.byteLength === value.buffer.byteLength;
        const bytes = (own ? value.buffer : value.slice().buffer) as ArrayBuffer;
        post({ kind: "chunk", load, part, bytes }, [bytes]);
      }
    } catch (error) {
      failed = true;
      throw error;
    }
  };
  const read = await Promise.all([pump(answers.period, "period"), ...(answers.month ? [pump(answers.month, "month")] : [])]);
  return read.every(Boolean) && wanted();
}

const answersWhole = (load: number, answers: DatasetAnswers): BuilderCall => ({ kind: "load", load, month: answers.month !== null, monthFrom: answers.monthFrom });

/** Builds on the page. */
export class PageHost implements ViewHost {
  private readonly builder = new ViewBuilder();

  async load(load: number, answers: DatasetAnswers, wanted: () => boolean): Promise<LoadSummary | null> {
    if (!(await handOver(load, await pageStreams(answers), wanted, (call) => void this.builder.answer(call)))) return null;
    return settled((await this.builder.answer(answersWhole(load, answers)))!);
  }

  async build(load: number, request: ViewRequest): Promise<PainelView> {
    return settled((await this.builder.answer({ kind: "build", load, request }))!);
  }
}

/** Builds in a worker that has said it runs. A worker that fails fails its calls, now and later. */
class WorkerHost implements ViewHost {
  private next = 0;
  private failure: string | null = null;
  private readonly waiting = new Map<number, (answer: BuilderAnswer) => void>();

  constructor(private readonly worker: Worker) {
    worker.onmessage = (event: MessageEvent<WorkerReply>) => {
      if (!("id" in event.data)) return;
      const done = this.waiting.get(event.data.id);
      this.waiting.delete(event.data.id);
      done?.(event.data.answer);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      this.fail(`o processamento do Painel parou${event.message ? `: ${event.message}` : ""}`);
    };
  }

  get broken(): boolean {
    return this.failure !== null;
  }

  private fail(error: string): void {
    this.failure = error;
    this.worker.terminate();
    for (const done of this.waiting.values()) done({ ok: false, error });
    this.waiting.clear();
  }

  private send<T>(call: BuilderCall): Promise<T> {
    if (this.failure !== null) return Promise.reject(this.failure);
    const id = ++this.next;
    return new Promise<BuilderAnswer>((done) => {
      this.waiting.set(id, done);
      this.worker.postMessage({ id, call } satisfies WorkerRequest);
    }).then((answer) => settled<T>(answer));
  }

  async load(load: number, answers: DatasetAnswers, wanted: () => boolean): Promise<LoadSummary | null> {
    const post = (call: BuilderCall, transfer: Transferable[] = []) => {
      if (this.failure === null) this.worker.postMessage({ id: 0, call } satisfies WorkerRequest, transfer);
    };
    const requests = requestsOf(answers);
    if (requests) {
      // The worker reads the answers itself: their bytes never pass through the page.
      for (const [part, request] of requests) post({ kind: "fetch", load, part, request });
      try {
        const summary = await this.send<LoadSummary>(answersWhole(load, answers));
        return wanted() ? summary : null;
      } catch (error) {
        if (wanted()) throw error;
        return null;
      }
    }
    if (!(await handOver(load, await pageStreams(answers), wanted, post))) return null;
    return this.send(answersWhole(load, answers));
  }

  build(load: number, request: ViewRequest): Promise<PainelView> {
    return this.send({ kind: "build", load, request });
  }
}

/** A started worker once it says it runs; null when it fails to load or stays silent past the limit. */
function whenRunning(worker: Worker, limitMs: number): Promise<WorkerHost | null> {
  return new Promise((resolve) => {
    const settle = (running: boolean) => {
      clearTimeout(timer);
      worker.onmessage = worker.onerror = null;
      if (!running) worker.terminate();
      resolve(running ? new WorkerHost(worker) : null);
    };
    const timer = setTimeout(() => settle(false), limitMs);
    worker.onmessage = (event: MessageEvent<WorkerReply>) => {
      if ("ready" in event.data) settle(true);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      settle(false);
    };
  });
}

/**
 * The view host, started on first use: a worker from `start`, or the page when it cannot start
 * one. A worker that breaks later is replaced at the next use.
 */
export function viewHostOf(start: () => Worker, limitMs = WORKER_START_LIMIT_MS): () => Promise<ViewHost> {
  let current: Promise<ViewHost> | null = null;
  return async () => {
    const pending = current;
    const host = pending ? await pending : null;
    if (host && !(host instanceof WorkerHost && host.broken)) return host;
    if (current === pending) current = startHost(start, limitMs);
    return current!;
  };
}

async function startHost(start: () => Worker, limitMs: number): Promise<ViewHost> {
  let worker: Worker;
  try {
    if (typeof Worker === "undefined") return new PageHost();
    worker = start();
  } catch {
    return new PageHost();
  }
  return (await whenRunning(worker, limitMs)) ?? new PageHost();
}
