import { describe, expect, it } from "vitest";
import { sampleFeed, sampleInput } from "../test/painel_input";
import { buildPainelView } from "./build_view";
import type { DatasetBytes } from "./dataset";
import type { MetricsDataset } from "./types";
import { ViewBuilder, type ViewRequest } from "./view_builder";

const bytes = (dataset: MetricsDataset) => new TextEncoder().encode(JSON.stringify(dataset)).buffer as ArrayBuffer;
const { dataset, globalMonth, ...request } = sampleInput({ boards: [sampleFeed()], trelloConnected: true });
const answers = (): DatasetBytes => ({ period: bytes(dataset), month: bytes(globalMonth), monthFrom: 0 });

describe("ViewBuilder", () => {
  it("builds from a load's answers the view of the parsed input, and tells the page the projects", () => {
    const builder = new ViewBuilder();
    expect(builder.load(1, answers())).toEqual({ projects: ["/p/app"] });
    expect(builder.build(1, request)).toEqual(buildPainelView({ ...request, dataset, globalMonth }));
    const reais: ViewRequest = { ...request, filters: { ...request.filters, currency: "BRL" } };
    expect(builder.build(1, reais)).toEqual(buildPainelView({ ...reais, dataset, globalMonth }));
  });

  it("cuts the month from the period's rows when it has no answer of its own", () => {
    const builder = new ViewBuilder();
    const monthFrom = dataset.runs[1].startedAt;
    builder.load(1, { period: bytes(dataset), month: null, monthFrom });
    const cut: MetricsDataset = {
      runs: dataset.runs.filter((run) => run.startedAt >= monthFrom),
      sessions: dataset.sessions.filter((session) => session.startedAt >= monthFrom),
      phases: dataset.phases.filter((phase) => phase.runRowId === 2),
      projects: dataset.projects,
    };
    expect(builder.build(1, request)).toEqual(buildPainelView({ ...request, dataset, globalMonth: cut }));
  });

  it("keeps the datasets of the last view built and of the newest load only", () => {
    const builder = new ViewBuilder();
    builder.load(1, answers());
    builder.build(1, request);
    builder.load(2, answers());
    builder.load(3, answers());
    const answer = (load: number) => builder.answer({ kind: "build", load, request }).ok;
    expect([answer(1), answer(2), answer(3)]).toEqual([true, false, true]);
    expect(answer(1)).toBe(false);
    expect(builder.answer({ kind: "build", load: 2, request })).toEqual({ ok: false, error: "os dados da carga 2 do Painel não estão mais disponíveis" });
  });

  it("an answer that is not JSON fails its load with the parser's message", () => {
    const answer = new ViewBuilder().answer({ kind: "load", load: 1, bytes: { period: new TextEncoder().encode("{").buffer as ArrayBuffer, month: null, monthFrom: 0 } });
    expect(answer).toMatchObject({ ok: false, error: expect.stringMatching(/JSON/) });
  });
});
