import { act, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../../base/store";
import { coreHost, PROJECT } from "../../test/core_events";
import type { FakeShell } from "../../test/fake_shell";
import type { RunRow } from "../../runs/history_rows";
import { RunDetail } from "./RunDetail";

const OTHER = "/home/ana/outro";
let fake: FakeShell;

const row = (projectPath: string, status = "finished"): RunRow => ({
  id: 1,
  runId: "r9",
  projectPath,
  startedAt: 1_000,
  endedAt: 1_060,
  status,
  input: ".spec/features/login/PHASES.md",
  engine: "codex",
  costUsd: 0.15,
  tokensIn: 10,
});

function answerSnapshots(snapshot: Record<string, unknown>) {
  fake.respond("core_request", (args) => {
    const payload = (args as { payload: Record<string, unknown> }).payload;
    if (payload.type === "run.snapshot") {
      setTimeout(() => fake.emit("main", "core://event", { type: "run.snapshot", project: payload.project, runId: payload.runId, ...snapshot }), 0);
    }
    return null;
  });
}

beforeEach(() => {
  uiStore.reset();
  fake = coreHost().answer("file_read", { text: "" });
  uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } as never });
});

describe("history run detail", () => {
  it("a run of another project says so and keeps its actions off until the read-only load is approved", async () => {
    answerSnapshots({ matched: false, reason: "nenhum run ativo com esse id" });
    render(<RunDetail row={row(OTHER)} nowMs={2_000_000} onClose={() => undefined} />);
    expect(screen.getByTestId("hist-notice").textContent).toContain("Execução de outro projeto");
    expect(screen.getByTestId("hist-action-reason").textContent).toBe("Esta execução é de outro projeto; abra o projeto para usar esta ação.");
    expect(screen.getByTestId("hist-primary").getAttribute("aria-disabled")).toBe("true");
    act(() => screen.getByRole("button", { name: "Carregar fases e log deste projeto" }).click());
    act(() => screen.getByRole("button", { name: "Carregar somente leitura" }).click());
    await waitFor(() => expect(screen.getByTestId("hist-notice").textContent).toContain("Detalhe das fases indisponível"));
    expect(screen.getByTestId("hist-notice").textContent).toContain("não há log no intervalo registrado");
    expect(screen.getByTestId("hist-primary").getAttribute("aria-disabled")).toBe("true");
  });

  it("a matched snapshot of a finished run counts its phases", async () => {
    const phases = [
      { num: 1, status: "done" },
      { num: 2, status: "done" },
      { num: 3, status: "failed" },
    ];
    answerSnapshots({ matched: true, state: { merged: { phases } } });
    render(<RunDetail row={row(PROJECT)} nowMs={2_000_000} onClose={() => undefined} />);
    await waitFor(() => expect(screen.getByTestId("hist-notice").textContent).toBe("Execução concluída2 de 3 fases concluídas · duração 1m 00s · custo US$ 0,15."));
    act(() => screen.getByTestId("hist-primary").click());
    expect(uiStore.getState().run.form).toMatchObject({ engine: "codex", doc: ".spec/features/login/PHASES.md", from: "" });
    expect(uiStore.getState().ui.mode).toBe("construir");
  });
});
