import { render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { metricsCache } from "../history/metrics_cache";
import { uiStore } from "../base/store";
import { coreHost, PROJECT } from "../test/core_events";
import { BuildTargetsDialog } from "./BuildTargetsDialog";
import { namesDocument, targetDone } from "./target_progress";

describe("a target's progress", () => {
  it.each([
    [".spec/features/login/PHASES.md", ".spec/features/login/PHASES.md", true],
    ["./.spec/features/login/PHASES.md", ".spec/features/login/PHASES.md", true],
    [`${PROJECT}/.spec/features/login/PHASES.md`, ".spec/features/login/PHASES.md", true],
    [".spec\\features\\login\\PHASES.md", `${PROJECT}/.spec/features/login/PHASES.md`, true],
    [".spec/features/xlogin/PHASES.md", "login/PHASES.md", false],
    [".spec/features/login/PHASES.md", ".spec/features/cadastro/PHASES.md", false],
    ["", ".spec/features/login/PHASES.md", false],
  ])("%s names %s: %s", (input, doc, expected) => {
    expect(namesDocument(input, doc)).toBe(expected);
  });

  const runs = [
    { id: 1, input: ".spec/features/login/PHASES.md" },
    { id: 2, input: `${PROJECT}/.spec/features/login/PHASES.md` },
    { id: 3, input: ".spec/features/cadastro/PHASES.md" },
  ];
  const phase = (runRowId: number, num: number, status: string) => ({ runRowId, num, status });

  it.each([
    ["the highest done phase over the document's runs", [phase(1, 1, "done"), phase(2, 2, "done"), phase(2, 3, "failed")], 3, 2],
    ["another document's phases do not count", [phase(3, 3, "done")], 3, 0],
    ["capped at the document's total", [phase(1, 5, "done")], 3, 3],
    ["no recorded phase", [], 3, 0],
  ])("%s", (_name, phases, total, done) => {
    expect(targetDone(".spec/features/login/PHASES.md", total, runs, phases)).toBe(done);
  });
});

describe("the targets dialog", () => {
  beforeEach(() => {
    uiStore.reset();
    metricsCache.clear();
  });

  it("shows each target's progress from the history and the metrics dataset", async () => {
    coreHost()
      .answer("file_read", { text: "## Phase 1: A\n- [ ] a\n## Phase 2: B\n- [ ] b\n## Phase 3: C\n- [ ] c\n", mtime: 0 })
      .answer("history_list", { runs: [{ id: 7, runId: "r7", input: ".spec/features/login/PHASES.md", status: "failed", startedAt: 1 }], sessions: [] })
      .answer("metrics_dataset", { runs: [{ id: 7, runId: "r7" }], sessions: [], phases: [{ runRowId: 7, num: 2, status: "done" }], projects: [] });
    render(
      <BuildTargetsDialog
        project={PROJECT}
        targets={[{ doc: ".spec/features/login/PHASES.md", kind: "feature", slug: "login" }]}
        current=""
        busy={false}
        onChoose={() => undefined}
        onClose={() => undefined}
      />,
    );
    await screen.findByText("2 de 3 fases", undefined, { timeout: 5_000 });
    expect(screen.getByText("O progresso conta só o que foi construído por este app.")).toBeTruthy();
  });
});
