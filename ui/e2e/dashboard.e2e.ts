// The dashboard against the real backend: runs and a session recorded through the history
// commands show as cost, first-try success and engines; Trello is not connected; reais need an
// exchange rate, set in the dashboard's settings; the report is exported through the save dialog.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, realpathSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { FAKE_TRELLO_KEY, FAKE_TRELLO_TOKEN, startFakeTrello, type FakeTrello } from "./support/fake_trello";
import { gitRepo } from "./support/git_repo";
import { privateKeyring, type PrivateKeyring } from "./support/keyring";
import { e2eSession } from "./support/session";
import type { TestHost } from "./support/testhost";
import { WAIT_MS } from "./support/wait";

const session = e2eSession();
let trello: FakeTrello | null = null;
let keyring: PrivateKeyring | null = null;

afterEach(async () => {
  await trello?.stop();
  keyring?.stop();
  trello = keyring = null;
});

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
    // The datasets were parsed and the view built in the interface's own worker, under the page's script policy.
    expect(page.workers().map((worker) => new URL(worker.url()).pathname)).toContainEqual(expect.stringMatching(/^\/assets\/view\.worker-[\w-]+\.js$/));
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

    await page.getByRole("tab", { name: "Construções" }).click();
    await page.getByTestId("history-runs").waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("dashboard-runs-tab.png") });
    expect(errors).toEqual([]);
  });

  it("with a connected board, deliveries and lead time come from the card moves", async () => {
    trello = await startFakeTrello();
    keyring = await privateKeyring();
    const folder = realpathSync(gitRepo(session.projectFolder(), { "README.md": "# loja\n" }));
    const { host, browser } = await session.start(folder, { env: { ...trello.env, ...keyring.env } });
    for (const [key, value] of [["ui.profile", "guiado"], ["ui.startMode", "codigo"]]) await ok(host, "prefs_set", { key, value });
    await ok(host, "trello_set_api_key", { apiKey: FAKE_TRELLO_KEY });
    await ok(host, "trello_connect", { token: FAKE_TRELLO_TOKEN });
    const boards = (await ok(host, "trello_boards", {})) as Array<{ id: string; name: string }>;
    const boardId = boards.find((b) => b.name === "Produto")!.id;
    const board = (await ok(host, "trello_board", { boardId })) as { lists: Array<{ id: string; name: string }>; cards: Array<{ id: string; name: string }> };
    const list = (name: string) => board.lists.find((l) => l.name === name)!.id;
    const card = board.cards.find((c) => c.name === "Login com e-mail e senha")!.id;
    await ok(host, "prefs_set", { key: `trello.board:${folder}`, value: { boardId } });
    await ok(host, "prefs_set", { key: `trello.doneList:${boardId}`, value: { listId: list("Concluído") } });
    await ok(host, "prefs_set", { key: `trello.inProgressList:${boardId}`, value: { listId: list("Fazendo") } });
    const iso = (hoursAgo: number) => new Date(Date.now() - hoursAgo * 3600_000).toISOString();
    await trello.pastMove({ boardId, cardId: card, type: "updateCard", listId: list("Fazendo"), listBeforeId: list("A fazer"), date: iso(24.2) });
    await trello.pastMove({ boardId, cardId: card, type: "updateCard", listId: list("Concluído"), listBeforeId: list("Fazendo"), date: iso(0.2) });
    await seedHistory(host, folder);
    const { page, errors } = await browser.open(host.pageUrl());

    await page.getByTestId("nav-painel").click();
    await kpiValue(page, "deliveries").filter({ hasText: /^1$/ }).waitFor({ timeout: WAIT_MS });
    await expect(kpiValue(page, "leadTime").textContent()).resolves.toBe("1 dia");
    await waitText(page, "painel-updated", "Trello atualizado");
    await page.getByTestId("time-stage").first().waitFor({ timeout: WAIT_MS });
    await expect(page.getByTestId("activity-event").allTextContents()).resolves.toContainEqual(expect.stringContaining("Publicado: Login com e-mail e senha"));
    await page.screenshot({ path: session.screenshot("dashboard-trello.png") });
    expect(errors).toEqual([]);
  });
});
