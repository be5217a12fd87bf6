import { describe, expect, it } from "vitest";
import { featureFolders, featureStatusOf, nextStepOf, type Feature, type NextStepInput } from "./feature_status";

const run = (input: string, status: string, startedAt: number) => ({ input, status, startedAt });
const LOGIN = ".spec/features/login/PHASES.md";

describe("featureStatusOf", () => {
  it.each([
    { name: "an active run of its document: building", hasPhases: true, active: `/p/${LOGIN}`, runs: [], expected: "building" },
    { name: "no PHASES.md is planning whatever runs exist", hasPhases: false, active: null, runs: [run(LOGIN, "finished", 5)], expected: "planning" },
    { name: "the latest run finished: done", hasPhases: true, active: null, runs: [run(LOGIN, "failed", 1), run(LOGIN, "finished", 2)], expected: "done" },
    { name: "the latest run failed: plan ready", hasPhases: true, active: null, runs: [run(LOGIN, "finished", 1), run(LOGIN, "failed", 2)], expected: "planReady" },
    { name: "backslashes and a leading dot folder still refer", hasPhases: true, active: null, runs: [run(".\\.spec\\features\\login\\PHASES.md", "finished", 1)], expected: "done" },
    { name: "another feature's run does not count", hasPhases: true, active: null, runs: [run(".spec/features/login2/PHASES.md", "finished", 1)], expected: "planReady" },
  ])("$name", ({ hasPhases, active, runs, expected }) => {
    expect(featureStatusOf("login", hasPhases, active, runs)).toBe(expected);
  });

  it("lists the feature folders in name order with their phases document", () => {
    const tree = [
      { name: ".spec", path: "/p/.spec", kind: "dir" as const, children: [
        { name: "features", path: "/p/.spec/features", kind: "dir" as const, children: [
          { name: "zeta", path: "z", kind: "dir" as const, children: [] },
          { name: "login", path: "l", kind: "dir" as const, children: [{ name: "PHASES.md", path: "l/P", kind: "file" as const }] },
          { name: "notes.md", path: "n", kind: "file" as const },
        ] },
      ] },
    ];
    expect(featureFolders(tree)).toEqual([{ slug: "login", hasPhases: true }, { slug: "zeta", hasPhases: false }]);
  });
});

describe("nextStepOf", () => {
  const ready: Feature = { slug: "login", hasPhases: true, status: "planReady", action: "build" };
  const base: NextStepInput = { needsYou: false, runActive: false, runs: [], features: [], changeCount: 0, initSteps: [] };
  it.each([
    { name: "a waiting question outranks everything", change: { needsYou: true, runActive: true, features: [ready] }, expected: { kind: "needsYou" } },
    { name: "an active run", change: { runActive: true, features: [ready] }, expected: { kind: "running" } },
    { name: "a failed last run outranks a ready plan", change: { runs: [run(LOGIN, "finished", 1), run(LOGIN, "failed", 2)], features: [ready] }, expected: { kind: "failed" } },
    { name: "a ready plan names its feature", change: { features: [ready], changeCount: 3 }, expected: { kind: "planReady", slug: "login" } },
    { name: "pending changes", change: { changeCount: 2 }, expected: { kind: "changes" } },
    { name: "stale wins over missing", change: { initSteps: [{ status: "ausente" }, { status: "stale" }] }, expected: { kind: "staleBase" } },
    { name: "missing base", change: { initSteps: [{ status: "presente" }, { status: "ausente" }] }, expected: { kind: "noBase" } },
    { name: "all in order", change: { initSteps: [{ status: "presente" }] }, expected: { kind: "neutral" } },
  ])("$name", ({ change, expected }) => {
    expect(nextStepOf({ ...base, ...change })).toEqual(expected);
  });
});
