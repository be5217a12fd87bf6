// The dashboard against the real backend: runs and a session recorded through the history
// commands show as cost, first-try success and engines; Trello is not connected; reais need an
// exchange rate, set in the dashboard's settings; the report is exported through the save dialog.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { gitRepo } from "./support/git_repo";
import { e2eSession } from "./support/session";
import type { TestHost } from "./support/testhost";
import { WAIT_MS } from "./support/wait";

const session = e2eSession();

async function ok(host: TestHost, command: string, args: Record<string, unknown>): Promise<unknown> {
  const answer = await host.call(command, args);
  expect(answer.status, JSON.stringify(answer.body)).toBe(200);
  return answer.body;
}

/** Two runs (one finished with both phases at the first try, one failed) and a costed session, all started an hour ago. */
async function seedHistory(host: TestHost, project: string): Promise<void> {
  const startedAt = Math.floor(Date.now() / 1000) - 3600;
  const runs = [
    { runId: "r-ok", engine: "codex", status: "finished", costUsd: 1.25, phases: [["done", 1], ["done", 1]] },
    { runId: "r-fail", engine: "claude", status: "failed", costUsd: 0.75, phases: [["done", 1], ["failed", 2]] },
  ] as const;
  for (const run of runs) {
    const id = await ok(host, "history_record_run", { record: { projectPath: project, runId: run.runId, input: ".spec/features/x/PHASES.md", engine: run.engine, startedAt } });
    const phases = run.phases.map(([status, attempt], i) => ({ num: i + 1, title: i === 0 ? "Plano" : "Testes", status, attempt, model: "", effort: "" }));
    await ok(host, "history_update_run", { id, update: { status: run.status, endedAt: startedAt + 600, costUsd: run.costUsd, tokensIn: 1200, tokensOut: 300, phases } });
  }
  await ok(host, "history_record_session", { record: { projectPath: project, command: "planning", engine: "claude", startedAt, endedAt: startedAt + 120, costUsd: 0.5, tokens: { input_tokens: 100 } } });
}

const kpiValue = (page: Page, id: string) => page.locator(`[data-testid="kpi-card"][data-kpi="${id}"] [data-testid="kpi-value"]`);

async function waitText(page: Page, testId: string, text: string): Promise<void> {
  await page.getByTestId(testId).filter({ hasText: text }).first().waitFor({ timeout: WAIT_MS });
}

describe("dashboard", () => {
  it("shows the recorded work, switches currency with a saved rate, and exports the report", async () => {
    const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
    const { host, browser } = await session.start(folder);
    for (const [key, value] of [["ui.profile", "guiado"], ["ui.startMode", "codigo"]]) await ok(host, "prefs_set", { key, value });
    await seedHistory(host, folder);
    const { page, errors, commandCounts } = await browser.open(host.pageUrl());

    await page.getByTestId("nav-painel").click();
    await page.getByTestId("painel-overview").waitFor({ timeout: WAIT_MS });
    await kpiValue(page, "totalCost").filter({ hasText: "US$ 2,50" }).waitFor({ timeout: WAIT_MS });
    await expect(kpiValue(page, "firstTrySuccess").textContent()).resolves.toBe("75%");
    await expect(kpiValue(page, "deliveries").textContent()).resolves.toBe("Trello não conectado. Conecte em Configurações › Trello.");
    await expect(page.getByTestId("engine-row").allTextContents()).resolves.toEqual([expect.stringContaining("claude"), expect.stringContaining("codex")]);
    await page.screenshot({ path: session.screenshot("dashboard-overview.png"), fullPage: true });

    const datasetReads = commandCounts.get("metrics_dataset") ?? 0;
    await page.getByRole("radio", { name: "R$" }).click();
    await kpiValue(page, "totalCost").filter({ hasText: "Câmbio não configurado" }).waitFor({ timeout: WAIT_MS });
    expect(commandCounts.get("metrics_dataset") ?? 0).toBe(datasetReads);

    await page.getByRole("button", { name: "Configurações" }).first().click();
    await page.locator('[data-section="budget"]').click();
    const rate = page.getByLabel("Câmbio USD→BRL");
    await rate.waitFor({ timeout: WAIT_MS });
    await rate.fill("5,5");
    await page.getByRole("button", { name: "Salvar" }).click();
    await page.getByText("Configurações do Painel salvas.").waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("dashboard-settings.png"), fullPage: true });
    await expect(host.call("prefs_get", { key: "painel.fxRate" })).resolves.toMatchObject({ body: { usdToBrl: 5.5 } });

    await page.getByTestId("nav-painel").click();
    await kpiValue(page, "totalCost").filter({ hasText: "R$ 13,75" }).waitFor({ timeout: WAIT_MS });

    const out = mkdtempSync(join(tmpdir(), "painel-export-"));
    try {
      await host.control("dialog", "POST", join(out, "relatorio"));
      await page.getByTestId("painel-export").click();
      await waitText(page, "painel-export-status", "PDF do Painel salvo em");
      const written = join(out, "relatorio.pdf");
      expect(existsSync(written)).toBe(true);
      if (existsSync("/usr/bin/qpdf")) execFileSync("qpdf", ["--check", written]);
      await page.screenshot({ path: session.screenshot("dashboard-exported.png") });

      await host.control("dialog", "POST", null);
      await page.getByTestId("painel-export").click();
      await waitText(page, "painel-export-status", "Exportação cancelada.");
    } finally {
      rmSync(out, { recursive: true, force: true });
    }
    expect(errors).toEqual([]);
  });
});
