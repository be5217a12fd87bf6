// Where the dashboard's datasets live once read: parsed from their bytes and kept by load, so the
// view is built next to them and only the small view travels. Runs in the view worker, or on the
// page when there is no worker. Calls arrive as messages of one shape in both places.
import { buildPainelView } from "./build_view";
import { parsePainelDatasets, type DatasetBytes } from "./dataset";
import type { MetricsDataset, PainelInput, PainelView } from "./types";

/** What a view needs besides the datasets. */
export type ViewRequest = Omit<PainelInput, "dataset" | "globalMonth">;

/** What the page learns of a load's datasets. */
export interface LoadSummary {
  projects: string[];
}

export type BuilderCall =
  | { kind: "load"; load: number; bytes: DatasetBytes }
  | { kind: "build"; load: number; request: ViewRequest };

export type BuilderAnswer = { ok: true; value: LoadSummary | PainelView } | { ok: false; error: string };

/**
 * The datasets of the loads, by load number. Two are kept at most: the one the last view was
 * built from (a currency change builds from it again) and the newest one read; an older load is
 * dropped when a newer one arrives, as its answers are no longer wanted.
 */
export class ViewBuilder {
  private readonly loads = new Map<number, [MetricsDataset, MetricsDataset]>();
  private shown: number | null = null;

  load(load: number, bytes: DatasetBytes): LoadSummary {
    const datasets = parsePainelDatasets(bytes);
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

  /** Answers a call; a failure becomes its message. */
  answer(call: BuilderCall): BuilderAnswer {
    try {
      return { ok: true, value: call.kind === "load" ? this.load(call.load, call.bytes) : this.build(call.load, call.request) };
    } catch (error) {
      return { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
  }
}
