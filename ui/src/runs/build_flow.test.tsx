// A build through the center panel with a fake host: Home, form, live run, summary; the
// metrics dataset is not there yet, so no estimate shows.
import { act, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { coreHost, PROJECT } from "../test/core_events";
import { CenterPanel } from "../workbench/main/CenterPanel";
import { LayoutProvider } from "../base/layout/LayoutProvider";
import { dispatchRunEvent, flushRunLog } from "./run_model";

const tree = [{ name: ".spec", path: `${PROJECT}/.spec`, kind: "dir", children: [{ name: "features", path: "f", kind: "dir", children: [{ name: "login", path: "l", kind: "dir", children: [{ name: "PHASES.md", path: "p", kind: "file" }] }] }] }];
beforeEach(() => {
  uiStore.reset();
  coreHost().answer("fs_tree", tree).answer("file_read", { text: "## Phase 1: a\n## Phase 2: b\n", mtime: 1 }).answer("history_list", { runs: [], sessions: [] }).fail("metrics_dataset", "não implementado").answer("fs_watch_project", null).answer("project_watch", null).answer("git_log", []);
  uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } as never });
  uiStore.setSlice("ui", { mode: "inicio" });
  uiStore.setSlice("engines", { items: [{ name: "codex", installed: true, auth: "conectado" }], defaultBuild: { engine: "codex", state: "ready", saveError: null } });
});

it("the Home's build button opens the form on the feature's document; the run goes live, then to its summary", async () => {
  render(<LayoutProvider><CenterPanel /></LayoutProvider>);
  await waitFor(() => screen.getByRole("button", { name: "Construir login" }));
  act(() => screen.getByRole("button", { name: "Construir login" }).click());
  await waitFor(() => screen.getByTestId("build-form"));
  expect((screen.getByLabelText("Documento de fases") as HTMLInputElement).value).toBe(".spec/features/login/PHASES.md");
  expect(screen.queryByTestId("run-estimate")).toBeNull();
  await act(async () => screen.getByRole("button", { name: "Começar a construir" }).click());
  const phases = [{ num: 1, title: "a", status: "running", gates: ["pass", "run", "pending", "pending"], attempt: 1 }, { num: 2, title: "b", status: "pending", gates: [], attempt: 1 }];
  act(() => {
    dispatchRunEvent({ type: "run.started", project: PROJECT, run: "r1", startedAt: new Date().toISOString(), options: { doc: ".spec/features/login/PHASES.md", engine: "codex" } });
    dispatchRunEvent({ type: "run.state", project: PROJECT, run: { meta: { status: "running", phase_cur: "1", phase_total: "2", input: ".spec/features/login/PHASES.md" }, phases }, merged: { phases, tasks: [] }, live: { phase: 1 } });
    dispatchRunEvent({ type: "run.log", project: PROJECT, line: "Edit src/x.ts", phase: 1 });
    flushRunLog();
  });
  await waitFor(() => screen.getByTestId("build-live"));
  expect(screen.getByTestId("activity-feed").textContent).toContain("Editou x.ts");
  expect(screen.getByTestId("phase-bar-count").textContent).toBe("0 de 2 fases concluídas");
  act(() => dispatchRunEvent({ type: "run.finished", project: PROJECT, run: "r1", status: "finished", endedAt: new Date().toISOString() }));
  await waitFor(() => screen.getByText("Construção concluída"));
  expect(screen.queryByTestId("build-live")).toBeNull();
});
