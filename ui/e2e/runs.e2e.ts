// A feature built from the Home through the real backend and the stand-in core: the run shows
// its phases progressing and its retry, ends in the summary, a second run is stopped, and both
// are in the dashboard's run history, where the stopped one opens and resumes from its phase.
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { gitRepo } from "./support/git_repo";
import { e2eSession } from "./support/session";
import { WAIT_MS } from "./support/wait";

const session = e2eSession();

const PHASES = `# Login

## Phase 1: Tela de entrada
- [ ] formulário

## Phase 2: Sessão do usuário
- [ ] token

## Phase 3: Sair
- [ ] botão
`;

async function start() {
  const folder = gitRepo(session.projectFolder(), { ".spec/features/login/PHASES.md": PHASES, "README.md": "# loja\n" });
  const bin = session.fakeEngines();
  const { host, browser } = await session.start(folder, { env: { PATH: `${bin}:${process.env.PATH ?? ""}` } });
  for (const [key, value] of [["ui.profile", "guiado"], ["ui.startMode", "inicio"]]) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  expect((await host.call("engines_set_manual_path", { name: "codex", path: join(bin, "codex") })).status).toBe(200);
  const { page, errors } = await browser.open(host.pageUrl());
  expect((await host.call("core_request", { payload: { type: "sim.mode", delayMs: 300 } })).status).toBe(200);
  return { folder, host, page, errors };
}

function feature(page: Page, slug: string) {
  return page.locator(`[data-testid="feature-list"] [data-slug="${slug}"]`);
}

async function startBuild(page: Page): Promise<void> {
  const submit = page.getByTestId("run-submit");
  await page.waitForFunction(
    () => document.querySelector('[data-testid="run-submit"]')?.getAttribute("aria-disabled") !== "true",
    undefined,
    { timeout: WAIT_MS },
  );
  await submit.click();
  await page.getByTestId("build-live").waitFor({ timeout: WAIT_MS });
}

describe("runs", () => {
  it("a build from the Home progresses, finishes, a second is stopped and both are in the history", async () => {
    const { page, errors } = await start();
    await feature(page, "login").getByTestId("feature-status").filter({ hasText: "Plano pronto" }).waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("runs-home-ready.png") });

    await page.getByRole("button", { name: "Construir login" }).click();
    await page.getByTestId("build-form").waitFor({ timeout: WAIT_MS });
    await expect(page.getByLabel("Documento de fases").inputValue()).resolves.toBe(".spec/features/login/PHASES.md");
    await page.screenshot({ path: session.screenshot("runs-form.png") });

    await startBuild(page);
    const count = page.getByTestId("phase-bar-count");
    await count.filter({ hasText: "1 de 3 fases concluídas" }).waitFor({ timeout: WAIT_MS });
    await page.locator('[data-phase="2"] [data-testid="phase-retry"]').waitFor({ timeout: WAIT_MS });
    await count.filter({ hasText: "2 de 3 fases concluídas" }).waitFor({ timeout: WAIT_MS });
    await expect(page.locator('[data-phase="2"] [data-testid="phase-retry"]').textContent()).resolves.toBe("um teste falhou e foi corrigido");
    await page.screenshot({ path: session.screenshot("runs-live.png") });

    await page.getByTestId("build-summary-title").filter({ hasText: "Construção concluída" }).waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("runs-summary.png") });

    await page.getByTestId("mode-switch").getByText("Início").click();
    await feature(page, "login").getByTestId("feature-status").filter({ hasText: "Concluída" }).waitFor({ timeout: WAIT_MS });
    // The week's summary reads the recorded phases from the metrics dataset.
    await page.getByTestId("week-phases").locator("dd").filter({ hasText: "3" }).waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("runs-home-done.png") });

    await page.getByTestId("mode-switch").getByText("Construir").click();
    await page.getByRole("button", { name: "Nova construção" }).click();
    await startBuild(page);
    // Stopped once its first phase has begun, so the run has log lines for its detail.
    await page.locator('[data-phase="1"][data-status="running"]').waitFor({ timeout: WAIT_MS });
    await page.getByTestId("build-live-stop").click();
    await page.getByRole("button", { name: "Cancelar execução" }).click();
    await page.getByTestId("build-summary-title").filter({ hasText: "Construção interrompida" }).waitFor({ timeout: WAIT_MS });

    await page.getByTestId("nav-painel").click();
    await page.getByRole("tab", { name: "Construções" }).click();
    const rows = page.locator('[data-testid="history-runs-scroll"] tbody tr');
    await page.waitForFunction(
      () => document.querySelectorAll('[data-testid="history-runs-scroll"] tbody tr').length === 2,
      undefined,
      { timeout: WAIT_MS },
    );
    const statuses = await rows.locator(".status-pill").allTextContents();
    expect(statuses.sort()).toEqual(["Cancelada", "Concluída"]);

    await rows.filter({ hasText: "Cancelada" }).click();
    const detail = page.getByTestId("hist-run-detail");
    await detail.getByTestId("hist-run-log").locator(".run-log-line").first().waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("runs-history-detail.png") });
    await detail.getByTestId("hist-view").click();
    await page.getByTestId("historical-run").getByText("somente leitura").waitFor({ timeout: WAIT_MS });
    // The stopped run is the project's latest: its panel offers to resume it, and stopping is off.
    const resume = page.getByRole("button", { name: "Retomar da fase 1" });
    await resume.waitFor({ timeout: WAIT_MS });
    await expect(page.getByTestId("run-panel").getByRole("button", { name: "Cancelar" }).getAttribute("aria-disabled")).resolves.toBe("true");
    await page.screenshot({ path: session.screenshot("runs-historical.png") });
    await resume.click();
    await page.getByTestId("run-command").filter({ hasText: "--from 1" }).waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("runs-resume-form.png") });
    expect(errors).toEqual([]);
  });
});
