// Where the dashboard's datasets live once read: their answers' bytes are decoded as they arrive,
// parsed when whole and kept by load, so the view is built next to them and only the small view
// travels. Runs in the view worker, or on the page when there is no worker; calls arrive as
// messages of one shape in both places.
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
  /** A load's answers are whole: parse them (no month answer: the month is cut from the period's rows). */
  | { kind: "load"; load: number; month: boolean; monthFrom: number }
  | { kind: "build"; load: number; request: ViewRequest };

export type BuilderAnswer = { ok: true; value: LoadSummary | PainelView } | { ok: false; error: string };

/** An answer's text, decoded as its bytes arrive (a character split between two chunks included). */
class AnswerText {
  private readonly decoder = new TextDecoder();
  private readonly pieces: string[] = [];

  add(bytes: ArrayBuffer): void {
    this.pieces.push(this.decoder.decode(bytes, { stream: true }));
  }

  text(): string {
    this.pieces.push(this.decoder.decode());
    return this.pieces.join("");
  }
}

/**
 * The datasets of the loads, by load number. Two are kept at most: the one the last view was
 * built from (a currency change builds from it again) and the newest one read; an older load is
 * dropped when a newer one arrives, as its answers are no longer wanted.
 */
export class ViewBuilder {
  private readonly arriving = new Map<number, Record<AnswerPart, AnswerText>>();
  private readonly loads = new Map<number, [MetricsDataset, MetricsDataset]>();
  private shown: number | null = null;

  receive(load: number, part: AnswerPart, bytes: ArrayBuffer): void {
    let answers = this.arriving.get(load);
    if (!answers) this.arriving.set(load, (answers = { period: new AnswerText(), month: new AnswerText() }));
    answers[part].add(bytes);
  }

  load(load: number, month: boolean, monthFrom: number): LoadSummary {
    const answers = this.arriving.get(load);
    if (!answers) throw new Error(`as respostas da carga ${load} do Painel não chegaram`);
    for (const older of [...this.arriving.keys()]) if (older <= load) this.arriving.delete(older);
    const datasets = parsePainelDatasets(answers.period.text(), month ? answers.month.text() : null, monthFrom);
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

  /** Answers a call (a chunk has no answer); a failure becomes its message. */
  answer(call: BuilderCall): BuilderAnswer | null {
    try {
      if (call.kind === "chunk") {
        this.receive(call.load, call.part, call.bytes);
        return null;
      }
      return { ok: true, value: call.kind === "load" ? this.load(call.load, call.month, call.monthFrom) : this.build(call.load, call.request) };
    } catch (error) {
      return { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
  }
}
