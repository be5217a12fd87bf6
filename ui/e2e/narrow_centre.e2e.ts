// The centre's screens where the centre is narrow: at 960×600 beside the git view of the sidebar
// and Planejamento (about 280 px), and at the centre's minimum width (200 px). Início, Conversar's
// documents and Painel hold together there — nothing over anything else, nothing past the edge,
// nothing scrolling sideways, no text cut without an ellipsis, no word broken — and so do
// Planejamento's steps of a planning, each of which reads whole. At the default size (1280×800)
// the same check answers nothing on the same screens.
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { CENTRE, centreLayoutProblems, centreOf, layoutProblemsByScreenful } from "./support/centre_layout";
import { playwrightDriver } from "./support/driver/playwright_driver";
import { gitRepo, writeFiles } from "./support/git_repo";
import { answerYes, beginPlanning } from "./support/planning";
import { e2eSession } from "./support/session";
import type { TestHost } from "./support/testhost";
import { WAIT_MS } from "./support/wait";

const session = e2eSession();

const PHASES = "# Login\n\n## Phase 1: Tela de entrada\n- [ ] formulário\n";

/** Side panels stored wider than the window allows: the layout gives way down to the centre's minimum. */
const SQUEEZED = {
  version: 2,
  panels: { sidebar: "open", planejamento: "open" },
  modes: Object.fromEntries(["inicio", "conversar"].map((mode) => [mode, { sidebar: { size: 420 }, planejamento: { size: 520 } }])),
};

const SCENES = [
  { name: "beside the git view and Planejamento at 960×600", size: { width: 960, height: 600 }, layout: null, centre: [200, 340] },
  { name: "at the centre's minimum width", size: { width: 960, height: 600 }, layout: SQUEEZED, centre: [200, 201] },
  { name: "at the default size", size: { width: 1280, height: 800 }, layout: null, centre: [400, 900] },
] as const;

async function ok(host: TestHost, command: string, args: Record<string, unknown>): Promise<void> {
  const answer = await host.call(command, args);
  expect(answer.status, JSON.stringify(answer.body)).toBe(200);
}

/** A finished build of the plan an hour ago and a costed planning, so Início and Painel have figures. */
async function seedHistory(host: TestHost, project: string): Promise<void> {
  const startedAt = Math.floor(Date.now() / 1000) - 3600;
  const answer = await host.call("history_record_run", {
    record: { projectPath: project, runId: "r-1", input: ".spec/features/login/PHASES.md", engine: "codex", startedAt },
  });
  expect(answer.status).toBe(200);
  const phases = [{ num: 1, title: "Tela de entrada", status: "done", attempt: 1, model: "", effort: "" }];
  await ok(host, "history_update_run", { id: answer.body, update: { status: "finished", endedAt: startedAt + 600, costUsd: 1.25, tokensIn: 1200, tokensOut: 300, phases } });
  await ok(host, "history_record_session", {
    record: { projectPath: project, command: "planning", engine: "codex", startedAt, endedAt: startedAt + 120, costUsd: 0.5, tokens: { input_tokens: 100 } },
  });
}

/** A project with a plan, pending changes and a history, without its base documents, opened in Início. */
async function start(scene: (typeof SCENES)[number]) {
  const folder = gitRepo(session.projectFolder(), { ".spec/features/login/PHASES.md": PHASES, "README.md": "# loja\n" });
  writeFiles(folder, { "README.md": "# loja nova\n", "novo.txt": "oi\n" });
  const bin = session.fakeEngines();
  const { host, browser } = await session.start(folder, { env: { PATH: `${bin}:${process.env.PATH ?? ""}` } });
  const prefs: Array<[string, unknown]> = [["ui.profile", "guiado"], ["ui.startMode", "inicio"]];
  if (scene.layout) prefs.push(["layout", scene.layout]);
  for (const [key, value] of prefs) await ok(host, "prefs_set", { key, value });
  await ok(host, "engines_set_manual_path", { name: "codex", path: join(bin, "codex") });
  await seedHistory(host, folder);
  const { page, errors } = await browser.open(host.pageUrl());
  await page.setViewportSize(scene.size);
  await page.getByTestId("activity-bar").locator('[data-view="git"]').click();
  await expect.poll(() => page.getByTestId("activity-bar").locator('[data-view="git"]').getAttribute("aria-selected")).toBe("true");
  return { page, errors };
}

async function goTo(page: Page, mode: string): Promise<void> {
  await page.getByTestId("mode-switch").getByRole("button", { name: mode }).click();
  await expect.poll(() => page.getByTestId("mode-screen-title").textContent()).toBe(mode);
}

/** The labels among the elements that do not show whole (an ellipsis stands for the rest). */
const labelsCut = (labels: Locator) =>
  labels.evaluateAll((elements) => elements.filter((element) => element.scrollWidth > element.clientWidth).map((element) => element.textContent));

const centreWidth = (page: Page) => centreOf(page).evaluate((centre) => Math.round(centre.getBoundingClientRect().width));

/** Checks a region (the centre unless given) screenful by screenful from its top, with a screenshot of each. */
async function expectHolds(page: Page, name: string, region = CENTRE): Promise<void> {
  const ui = playwrightDriver(page, { screenshotPath: (file) => session.screenshot(`narrow-centre-${file}`) });
  expect(await layoutProblemsByScreenful(ui, region, name)).toEqual([]);
}

/** Checks the centre once its width is in the scene's range. */
async function expectCentreHolds(page: Page, scene: (typeof SCENES)[number], step: string): Promise<void> {
  const [least, most] = scene.centre;
  await expect.poll(() => centreWidth(page)).toBeGreaterThanOrEqual(least);
  await expect.poll(() => centreWidth(page)).toBeLessThanOrEqual(most);
  await expectHolds(page, `${sceneName(scene)}-${step}`);
}

const sceneName = (scene: (typeof SCENES)[number]) => `${scene.size.width}-${scene.layout ? "min" : "std"}`;

describe("the centre's screens", () => {
  it.each(SCENES)("$name: Início, Conversar's documents, Planejamento's steps and Painel hold together", async (scene) => {
    const { page, errors } = await start(scene);

    const home = page.getByTestId("home-screen");
    await home.locator('[data-chip="features"]').waitFor({ timeout: WAIT_MS });
    await home.locator('[data-chip="pending"]').waitFor({ timeout: WAIT_MS });
    await page.getByTestId("project-base-strip-text").filter({ hasText: "Falta:" }).waitFor({ timeout: WAIT_MS });
    await home.locator('[data-slug="login"]').waitFor({ timeout: WAIT_MS });
    await page.getByTestId("week-phases").waitFor({ timeout: WAIT_MS });
    await expectCentreHolds(page, scene, "inicio");
    // The project's chips read whole: each is short enough for the narrowest centre.
    expect(await labelsCut(home.locator(".home-chip"))).toEqual([]);
    const strip = page.getByTestId("project-base-strip");
    await strip.getByRole("button", { name: "Esconder detalhes" }).click();
    await strip.getByRole("button", { name: "Ver detalhes" }).waitFor({ timeout: WAIT_MS });
    await expectCentreHolds(page, scene, "inicio-sem-detalhes");

    await goTo(page, "Conversar");
    await beginPlanning(page);
    await answerYes(page);
    const documents = page.getByTestId("documents-panel");
    const tabs = documents.getByRole("tablist", { name: "Documentos da conversa" });
    for (const name of ["Especificação", "Plano", "Fases"]) {
      await tabs.getByRole("tab", { name }).click();
      await documents.getByRole("heading", { level: 1, name }).waitFor({ timeout: WAIT_MS });
      await expectCentreHolds(page, scene, `documentos-${name}`);
    }

    // Each step of the planning reads whole in Planejamento, however narrow.
    const steps = page.getByRole("list", { name: "Progresso do planejamento" });
    await steps.locator('[data-step="phases"][data-state="done"]').waitFor({ timeout: WAIT_MS });
    await expect.poll(() => centreLayoutProblems(page, steps)).toEqual([]);
    expect(await labelsCut(steps.locator("li"))).toEqual([]);

    await page.getByTestId("nav-painel").click();
    await page.getByTestId("painel-overview").waitFor({ timeout: WAIT_MS });
    await page.locator('[data-testid="kpi-card"][data-kpi="totalCost"] [data-testid="kpi-value"]').filter({ hasText: "US$" }).waitFor({ timeout: WAIT_MS });
    await page.getByTestId("engine-row").first().waitFor({ timeout: WAIT_MS });
    await expectHolds(page, `${sceneName(scene)}-painel`, '[data-testid="screen-overlay"]');
    expect(errors).toEqual([]);
  });
});
