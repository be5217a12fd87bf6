import { describe, expect, it } from "vitest";
import { sampleFeed, sampleInput } from "../test/painel_input";
import { buildPainelView } from "./build_view";
import type { MetricsDataset } from "./types";
import { ViewBuilder, type AnswerPart, type ViewRequest } from "./view_builder";

const { dataset, globalMonth, ...request } = sampleInput({ boards: [sampleFeed()], trelloConnected: true });
// An accented project name, so that pieces also end inside a character.
const accented: MetricsDataset = { ...dataset, projects: ["/p/ação"] };
const bytesOf = (value: MetricsDataset) => new TextEncoder().encode(JSON.stringify(value));

/** Hands the builder an answer's bytes in pieces of `size` bytes. */
function receive(builder: ViewBuilder, load: number, part: AnswerPart, value: MetricsDataset, size = Infinity) {
  const bytes = bytesOf(value);
  for (let at = 0; at < bytes.length; at += size) builder.receive(load, part, bytes.slice(at, at + size).buffer);
}

async function loaded(load = 1): Promise<ViewBuilder> {
  const builder = new ViewBuilder();
  receive(builder, load, "period", accented);
  receive(builder, load, "month", globalMonth);
  await builder.load(load, true, 0);
  return builder;
}

describe("ViewBuilder", () => {
  it.each([1, 2, 3, 7, Infinity])("builds from answers received in pieces of %s byte(s) the view of the parsed input", async (size) => {
    const builder = new ViewBuilder();
    receive(builder, 1, "period", accented, size);
    receive(builder, 1, "month", globalMonth, size);
    await expect(builder.load(1, true, 0)).resolves.toEqual({ projects: ["/p/ação"] });
    expect(builder.build(1, request)).toEqual(buildPainelView({ ...request, dataset: accented, globalMonth }));
  });

  it("rebuilds the same datasets in another currency", async () => {
    const reais: ViewRequest = { ...request, filters: { ...request.filters, currency: "BRL" } };
    expect((await loaded()).build(1, reais)).toEqual(buildPainelView({ ...reais, dataset: accented, globalMonth }));
  });

  it("cuts the month from the period's rows when it has no answer of its own", async () => {
    const builder = new ViewBuilder();
    const monthFrom = dataset.runs[1].startedAt;
    receive(builder, 1, "period", dataset);
    await builder.load(1, false, monthFrom);
    const cut: MetricsDataset = {
      runs: dataset.runs.filter((run) => run.startedAt >= monthFrom),
      sessions: dataset.sessions.filter((session) => session.startedAt >= monthFrom),
      phases: dataset.phases.filter((phase) => phase.runRowId === 2),
      projects: dataset.projects,
    };
    expect(builder.build(1, request)).toEqual(buildPainelView({ ...request, dataset, globalMonth: cut }));
  });

  it("keeps the datasets of the last view built and of the newest load only", async () => {
    const builder = await loaded(1);
    builder.build(1, request);
    for (const load of [2, 3]) {
      receive(builder, load, "period", dataset);
      await builder.load(load, false, 0);
    }
    const built = async (load: number) => (await builder.answer({ kind: "build", load, request }))!.ok;
    expect([await built(1), await built(2), await built(3)]).toEqual([true, false, true]);
    expect(await built(1)).toBe(false);
    await expect(builder.answer({ kind: "build", load: 2, request })).resolves.toEqual({ ok: false, error: "os dados da carga 2 do Painel não estão mais disponíveis" });
  });

  it("an answer that is not JSON fails its load with the parser's message; an older load's pieces are dropped", async () => {
    const builder = new ViewBuilder();
    builder.receive(1, "period", new TextEncoder().encode('{"runs":[').buffer);
    builder.receive(2, "period", new TextEncoder().encode("{").buffer);
    await expect(builder.answer({ kind: "load", load: 2, month: false, monthFrom: 0 })).resolves.toMatchObject({ ok: false, error: expect.stringMatching(/JSON/) });
    await expect(builder.answer({ kind: "load", load: 1, month: false, monthFrom: 0 })).resolves.toEqual({ ok: false, error: "as respostas da carga 1 do Painel não chegaram" });
  });
});
