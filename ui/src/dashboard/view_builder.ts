// Where the dashboard's datasets live once read: their answers are read here when the host lets
// this side send the calls itself (else their bytes are handed over as they arrive), decoded as
// they come, parsed when whole and kept by load, so the view is built next to them and only the
// small view travels. Runs in the view worker, or on the page when there is no worker; calls
// arrive as messages of one shape in both places.
import { openCommandStream, type CommandRequest } from "../base/command_request";
import { buildPainelView } from "./build_view";
import { parsePainelDatasets } from "./dataset";
import type { MetricsDataset, PainelInput, PainelView } from "./types";

/** What a view needs besides the datasets. */
export type ViewRequest = Omit<PainelInput, "dataset" | "globalMonth">;

/** What the page learns of a load's datasets. */
export interface LoadSummary {
  projects: string[];
}

export type AnswerPart = "period" | "month";

export type BuilderCall =
  /** The next bytes of a load's answer; not answered. */
  | { kind: "chunk"; load: number; part: AnswerPart; bytes: ArrayBuffer }
  /** Send an answer's call and read its bytes here; stops the reading of every older load. Not answered. */
  | { kind: "fetch"; load: number; part: AnswerPart; request: CommandRequest }
  /** A load's answers are whole: parse them (no month answer: the month is cut from the period's rows). */
  | { kind: "load"; load: number; month: boolean; monthFrom: number }
  | { kind: "build"; load: number; request: ViewRequest };

export type BuilderAnswer = { ok: true; value: LoadSummary | PainelView } | { ok: false; error: string };

/** An answer's text, decoded as its bytes arrive (a character split between two chunks included). */
class AnswerText {
  private readonly decoder = new TextDecoder();
  private readonly pieces: string[] = [];

  add(bytes: ArrayBuffer | Uint8Array): void {
    this.pieces.push(this.decoder.decode(bytes, { stream: true }));
  }

  text(): string {
    this.pieces.push(this.decoder.decode());
    return this.pieces.join("");
  }
}

/** A load's answers as they arrive, with the readings this side runs for it. */
class Arriving {
  readonly texts: Record<AnswerPart, AnswerText> = { period: new AnswerText(), month: new AnswerText() };
  readonly readings: Array<Promise<void>> = [];
  private readonly stop = new AbortController();

  /** Reads an answer into its text; when one reading fails, the others stop. */
  read(part: AnswerPart, request: CommandRequest): void {
    const reading = this.readAll(part, request);
    reading.catch(() => this.stop.abort());
    this.readings.push(reading);
  }

  cancel(): void {
    this.stop.abort();
  }

  private async readAll(part: AnswerPart, request: CommandRequest): Promise<void> {
    const reader = (await openCommandStream(request, this.stop.signal)).getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      this.texts[part].add(value);
    }
  }
}

/**
 * The datasets of the loads, by load number. Two are kept at most: the one the last view was
 * built from (a currency change builds from it again) and the newest one read; an older load is
 * dropped when a newer one arrives, as its answers are no longer wanted.
 */
export class ViewBuilder {
  private readonly arriving = new Map<number, Arriving>();
  private readonly loads = new Map<number, [MetricsDataset, MetricsDataset]>();
  private shown: number | null = null;

  private arrivingOf(load: number): Arriving {
    let answers = this.arriving.get(load);
    if (!answers) this.arriving.set(load, (answers = new Arriving()));
    return answers;
  }

  /** Drops the answers of the loads up to `load`, stopping their readings. */
  private drop(load: number): void {
    for (const [older, answers] of [...this.arriving]) {
      if (older > load) continue;
      answers.cancel();
      this.arriving.delete(older);
    }
  }

  receive(load: number, part: AnswerPart, bytes: ArrayBuffer): void {
    this.arrivingOf(load).texts[part].add(bytes);
  }

  /** Reads a load's answer here; an older load's answers are no longer wanted. */
  fetch(load: number, part: AnswerPart, request: CommandRequest): void {
    this.drop(load - 1);
    this.arrivingOf(load).read(part, request);
  }

  async load(load: number, month: boolean, monthFrom: number): Promise<LoadSummary> {
    const answers = this.arriving.get(load);
    if (!answers) throw new Error(`as respostas da carga ${load} do Painel não chegaram`);
    await Promise.all(answers.readings);
    if (this.arriving.get(load) !== answers) throw new Error(`as respostas da carga ${load} do Painel não chegaram`);
    this.drop(load);
    const datasets = parsePainelDatasets(answers.texts.period.text(), month ? answers.texts.month.text() : null, monthFrom);
    for (const kept of [...this.loads.keys()]) if (kept !== this.shown) this.loads.delete(kept);
    this.loads.set(load, datasets);
    return { projects: datasets[0].projects };
  }

  build(load: number, request: ViewRequest): PainelView {
    const datasets = this.loads.get(load);
    if (!datasets) throw new Error(`os dados da carga ${load} do Painel não estão mais disponíveis`);
    this.shown = load;
    for (const kept of [...this.loads.keys()]) if (kept < load) this.loads.delete(kept);
    return buildPainelView({ ...request, dataset: datasets[0], globalMonth: datasets[1] });
  }

  /** Answers a call (a chunk or a fetch has no answer); a failure becomes its message. */
  async answer(call: BuilderCall): Promise<BuilderAnswer | null> {
    try {
      if (call.kind === "chunk") {
        this.receive(call.load, call.part, call.bytes);
        return null;
      }
      if (call.kind === "fetch") {
        this.fetch(call.load, call.part, call.request);
        return null;
      }
      return { ok: true, value: call.kind === "load" ? await this.load(call.load, call.month, call.monthFrom) : this.build(call.load, call.request) };
    } catch (error) {
      return { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
  }
}
