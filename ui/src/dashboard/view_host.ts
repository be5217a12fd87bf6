// The page's side of the dashboard's view builder: a worker when one starts, the page itself when
// none can (no worker support, or the host refuses its script). The datasets' bytes are handed to
// the worker without a copy; only the small views come back.
import type { DatasetBytes } from "./dataset";
import type { PainelView } from "./types";
import { ViewBuilder, type BuilderAnswer, type BuilderCall, type LoadSummary, type ViewRequest } from "./view_builder";

export interface WorkerRequest {
  id: number;
  call: BuilderCall;
}

export type WorkerReply = { ready: true } | { id: number; answer: BuilderAnswer };

export interface ViewHost {
  /** Hands a load's answers over (they are no longer usable here) and answers what the page needs of them. */
  load(load: number, bytes: DatasetBytes): Promise<LoadSummary>;
  /** The view of a load's datasets with the rest of the input. */
  build(load: number, request: ViewRequest): Promise<PainelView>;
}

/** How long a new worker may take to say it runs before the page builds by itself. */
export const WORKER_START_LIMIT_MS = 10_000;

const settled = <T>(answer: BuilderAnswer): Promise<T> => (answer.ok ? Promise.resolve(answer.value as T) : Promise.reject(answer.error));

/** Builds on the page. */
export class PageHost implements ViewHost {
  private readonly builder = new ViewBuilder();

  load(load: number, bytes: DatasetBytes): Promise<LoadSummary> {
    return settled(this.builder.answer({ kind: "load", load, bytes }));
  }

  build(load: number, request: ViewRequest): Promise<PainelView> {
    return settled(this.builder.answer({ kind: "build", load, request }));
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

  private send<T>(call: BuilderCall, transfer: Transferable[] = []): Promise<T> {
    if (this.failure !== null) return Promise.reject(this.failure);
    const id = ++this.next;
    return new Promise<BuilderAnswer>((done) => {
      this.waiting.set(id, done);
      this.worker.postMessage({ id, call } satisfies WorkerRequest, transfer);
    }).then((answer) => settled<T>(answer));
  }

  load(load: number, bytes: DatasetBytes): Promise<LoadSummary> {
    return this.send({ kind: "load", load, bytes }, bytes.month ? [bytes.period, bytes.month] : [bytes.period]);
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
