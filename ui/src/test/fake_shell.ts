// A fake host for interface tests: scripted and deferred command answers, every call recorded,
// events emitted to a window label, and a queue of dialog answers.
import { installBridge, type Bridge, type EventHandler } from "../base/bridge";

export interface RecordedCall {
  kind: "command" | "raw" | "shell";
  name: string;
  args: unknown;
  headers?: Record<string, string>;
}

type Answer = { value: unknown } | { error: unknown } | ((args: Record<string, unknown>) => unknown);

export interface Deferred {
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

export class FakeShell implements Bridge {
  readonly kind = "desktop" as const;
  readonly calls: RecordedCall[] = [];
  private readonly answers = new Map<string, Answer>();
  private readonly deferred = new Map<string, Deferred[]>();
  private readonly handlers = new Map<string, Set<EventHandler>>();
  private readonly dialogAnswers: unknown[] = [];
  private pendingListens: Array<() => void> | null = null;

  constructor(readonly label = "main") {}

  /** Installs this fake as the page's host bridge. */
  install(): this {
    installBridge(this);
    return this;
  }

  /** The command answers this value. */
  answer(command: string, value: unknown): this {
    this.answers.set(command, { value });
    return this;
  }

  /** The command fails with this error value. */
  fail(command: string, error: unknown): this {
    this.answers.set(command, { error });
    return this;
  }

  /** The command answers what the function returns for its arguments (a throw is a failure). */
  respond(command: string, answer: (args: Record<string, unknown>) => unknown): this {
    this.answers.set(command, answer);
    return this;
  }

  /** The command's next calls wait until the test settles them, in call order. */
  defer(command: string): Deferred[] {
    const list: Deferred[] = [];
    this.deferred.set(command, list);
    return list;
  }

  /** Queues the answer of the next open dialog: a path, a list of paths or null. */
  queueDialog(answer: unknown): this {
    this.dialogAnswers.push(answer);
    return this;
  }

  /** Holds every listener registration until `completeListens` is called. */
  holdListens(): this {
    this.pendingListens = [];
    return this;
  }

  completeListens(): void {
    const pending = this.pendingListens ?? [];
    this.pendingListens = null;
    for (const complete of pending) complete();
  }

  /** Delivers an event to this window when the label is its own or "*" (every window). */
  emit(label: string, event: string, payload: unknown): void {
    if (label !== this.label && label !== "*") return;
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler(payload);
  }

  listenerCount(event: string): number {
    return this.handlers.get(event)?.size ?? 0;
  }

  callsOf(name: string): RecordedCall[] {
    return this.calls.filter((call) => call.name === name);
  }

  private async run(name: string, args: Record<string, unknown>): Promise<unknown> {
    const waiting = this.deferred.get(name);
    if (waiting) {
      return new Promise((resolve, reject) => waiting.push({ resolve, reject }));
    }
    const answer = this.answers.get(name);
    if (!answer) throw `não implementado: ${name}`;
    if (typeof answer === "function") return answer(args);
    if ("error" in answer) throw answer.error;
    return answer.value;
  }

  invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ kind: "command", name: command, args });
    return this.run(command, args);
  }

  /** The answer's JSON text as a stream of bytes, recorded as a command call. */
  async invokeStream(command: string, args: Record<string, unknown>): Promise<ReadableStream<Uint8Array>> {
    const bytes = new TextEncoder().encode(JSON.stringify((await this.invoke(command, args)) ?? null));
    return new ReadableStream({
      start(controller) {
        controller.enqueue(bytes);
        controller.close();
      },
    });
  }

  invokeRaw(command: string, body: BodyInit, headers: Record<string, string>): Promise<unknown> {
    this.calls.push({ kind: "raw", name: command, args: body, headers });
    return this.run(command, {});
  }

  async shell(operation: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ kind: "shell", name: operation, args });
    if (operation === "open_dialog") return this.dialogAnswers.length > 0 ? this.dialogAnswers.shift() : null;
    return this.run(operation, args);
  }

  listen(event: string, handler: EventHandler): Promise<() => void> {
    const register = () => {
      let set = this.handlers.get(event);
      if (!set) this.handlers.set(event, (set = new Set()));
      const entry: EventHandler = (payload) => handler(payload);
      set.add(entry);
      return () => void this.handlers.get(event)?.delete(entry);
    };
    if (!this.pendingListens) return Promise.resolve(register());
    const pending = this.pendingListens;
    return new Promise((resolve) => pending.push(() => resolve(register())));
  }
}

/** Lets pending promise callbacks run. */
export async function settle(rounds = 5): Promise<void> {
  for (let round = 0; round < rounds; round += 1) await Promise.resolve();
}
