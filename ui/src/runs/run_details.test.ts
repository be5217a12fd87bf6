import { describe, expect, it } from "vitest";
import { runDetails } from "./run_details";
import { runView } from "./run_view";

const base = { state: null, started: null, finished: null, starting: false, active: false };

describe("a run's details row", () => {
  it("reads the project, engine, phase, cycle, gate and activity of the last state", () => {
    const fields = {
      ...base,
      active: true,
      started: { type: "run.started", project: "/p", run: "r1", options: { engine: "codex", model: "m-1" } },
      state: {
        type: "run.state",
        project: "/p",
        run: { meta: { status: "running", phase_cur: "2", phase_total: "3", cycle: "1", cycle_max: "3", gate: "G2", activity: "rodando testes", run: "r1" }, phases: [] },
        merged: { phases: [], tasks: [] },
        live: {},
      },
    };
    expect(runDetails(fields, runView(fields))).toEqual({
      project: "/p",
      engine: "codex",
      status: "em execução",
      phase: "2/3",
      cycle: "1/3",
      gate: "Testes",
      activity: "rodando testes",
      runId: "r1",
      model: "m-1",
    });
  });

  it.each([
    ["a failed end with its exit code", { type: "run.finished", status: "failed", exitCode: 2 }, "falhou (código de saída 2)"],
    ["a cancelled end without exit code", { type: "run.finished", status: "cancelado", exitCode: null }, "cancelado"],
    ["an unknown status as it is", { type: "run.finished", status: "estranho" }, "estranho"],
  ])("%s", (_name, finished, status) => {
    const fields = { ...base, finished: { run: "r2", ...finished } };
    const details = runDetails(fields, runView(fields));
    expect(details.status).toBe(status);
    expect([details.project, details.phase, details.cycle, details.gate]).toEqual(["—", "—/—", "—/—", "—"]);
  });
});
