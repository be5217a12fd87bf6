// Builds in separate copies through the real backend, a real repository and the stand-in core:
// the run starts in a worktree folder, its notice integrates the copy's new file into `main`,
// "Limpar integradas" removes folder and branch, and a second copy holding a commit warns of the
// loss before it is discarded.
import { existsSync, rmSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { coreRequests } from "./support/core_log";
import { git, gitRepo, writeFiles } from "./support/git_repo";
import { e2eSession } from "./support/session";
import { until, WAIT_MS } from "./support/wait";

const session = e2eSession();

const PHASES = "# Login\n\n## Phase 1: Tela de entrada\n- [ ] formulário\n\n## Phase 2: Sair\n- [ ] botão\n";
const DOC = ".spec/features/login/PHASES.md";

async function start() {
  const folder = gitRepo(session.projectFolder(), { [DOC]: PHASES, "README.md": "# loja\n", ".gitignore": ".phases/\n" });
  const bin = session.fakeEngines();
  const coreLog = join(session.projectFolder(), "core.log");
  const { host, browser } = await session.start(folder, { env: { PATH: `${bin}:${process.env.PATH ?? ""}`, KORVANE_CORE_LOG: coreLog } });
  for (const [key, value] of [["ui.profile", "desenvolvedor"], ["ui.startMode", "inicio"]]) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  expect((await host.call("engines_set_manual_path", { name: "codex", path: join(bin, "codex") })).status).toBe(200);
  const { page, errors } = await browser.open(host.pageUrl());
  expect((await host.call("core_request", { payload: { type: "sim.mode", delayMs: 200 } })).status).toBe(200);
  await page.getByTestId("mode-switch").getByText("Construir").click();
  return { folder, page, errors, coreLog };
}

/** Starts a build of the login feature in a new worktree; answers the worktree's folder. */
async function buildInWorktree(page: Page): Promise<string> {
  await page.getByTestId("build-form").waitFor({ timeout: WAIT_MS });
  await page.getByLabel("Documento de fases").fill(DOC);
  const option = page.getByTestId("run-in-worktree");
  await page.waitForFunction(() => !(document.querySelector('[data-testid="run-in-worktree"]') as HTMLInputElement | null)?.disabled, undefined, { timeout: WAIT_MS });
  await option.check();
  await page.waitForFunction(
    () => document.querySelector('[data-testid="run-submit"]')?.getAttribute("aria-disabled") !== "true",
    undefined,
    { timeout: WAIT_MS },
  );
  await page.getByTestId("run-submit").click();
  const banner = page.getByTestId("execution-banner-run");
  await banner.waitFor({ timeout: WAIT_MS });
  return (await banner.getAttribute("data-path")) ?? "";
}

const branches = (folder: string) =>
  git(folder, "branch", "--list", "--format=%(refname:short)")
    .split("\n")
    .filter((name) => name.trim() !== "");

describe("worktrees", () => {
  it("a build in a separate copy is integrated from its notice, cleaned up, and a copy with a commit warns before it is discarded", async () => {
    const { folder, page, errors, coreLog } = await start();

    const first = await buildInWorktree(page);
    expect(first).not.toBe(folder);
    expect(existsSync(join(first, DOC))).toBe(true);
    await until("o run.start da cópia", () => coreRequests(coreLog, "run.start").find((request) => request.project === first) ?? undefined);
    expect(await page.getByTestId("execution-banner-run").textContent()).toContain("Cópia separada: ");
    await page.screenshot({ path: session.screenshot("worktrees-banner.png") });

    writeFiles(first, { "src/login.ts": "export const entrar = true;\n" });
    const notice = page.getByTestId("worktree-finished-notice");
    await notice.filter({ hasText: "terminou: Sucesso." }).waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("worktrees-notice.png") });

    await notice.getByRole("button", { name: "Integrar" }).click();
    const files = page.getByTestId("worktree-integrate-files");
    await files.waitFor({ timeout: WAIT_MS });
    expect(await files.getByRole("listitem").allTextContents()).toEqual(["src/login.ts"]);
    await page.screenshot({ path: session.screenshot("worktrees-integrate.png") });
    await page.getByRole("button", { name: "Commitar e integrar" }).click();
    await notice.getByText(/^Integrada em main \(HEAD [0-9a-f]{7}\)\.$/).waitFor({ timeout: WAIT_MS });
    expect(git(folder, "show", "main:src/login.ts")).toBe("export const entrar = true;\n");
    expect(git(folder, "status", "--porcelain").trim()).toBe("");
    await notice.getByRole("button", { name: "Fechar aviso" }).click();

    await page.locator('[data-testid="activity-bar"] [data-view="git"]').click();
    const list = page.getByTestId("worktree-list");
    await list.locator('[data-testid="worktree-row"][data-status="integrada"]').waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("worktrees-list.png") });
    const firstBranch = branches(folder).find((name) => name !== "main")!;
    await page.getByRole("button", { name: "Limpar integradas" }).click();
    await page.getByTestId("worktree-cleanup-title").waitFor({ timeout: WAIT_MS });
    await page.getByRole("dialog").getByRole("button", { name: "Limpar" }).click();
    await list.getByText("Nenhuma worktree neste projeto.").waitFor({ timeout: WAIT_MS });
    expect(existsSync(first)).toBe(false);
    expect(branches(folder)).toEqual(["main"]);
    expect(firstBranch).toBeTruthy();

    // The discarded copy's run is no longer shown: the build screen is back on the main tree's form.
    const second = await buildInWorktree(page);
    expect(second).not.toBe(first);
    writeFiles(second, { "extra.ts": "export {};\n" });
    git(second, "add", "extra.ts");
    git(second, "commit", "-q", "-m", "feat: extra");
    await notice.filter({ hasText: "terminou: Sucesso." }).waitFor({ timeout: WAIT_MS });

    const row = list.locator('[data-testid="worktree-row"][data-status="concluida"]');
    await row.getByTestId("worktree-not-integrated").waitFor({ timeout: WAIT_MS });
    await row.getByRole("button", { name: "Ver alterações" }).click();
    const changes = page.getByRole("dialog");
    await changes.getByTestId("worktree-changes-title").waitFor({ timeout: WAIT_MS });
    await changes.getByTestId("git-history").getByText("extra", { exact: true }).click();
    await changes.getByRole("button", { name: /extra\.ts/ }).click();
    await changes.locator(".git-diff-editors .cm-line").first().waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("worktrees-changes.png") });
    await changes.getByRole("button", { name: "Fechar" }).click();

    await notice.getByRole("button", { name: "Descartar" }).click();
    await page.getByTestId("worktree-discard-title").waitFor({ timeout: WAIT_MS });
    await page.getByTestId("worktree-discard-counts").getByText("1 commit não integrado").waitFor({ timeout: WAIT_MS });
    await page.getByTestId("worktree-discard-loss").getByText("Os commits não integrados e os arquivos não commitados serão perdidos.").waitFor();
    await page.screenshot({ path: session.screenshot("worktrees-discard.png") });
    await page.getByRole("dialog").getByRole("button", { name: "Descartar" }).click();
    await until("a cópia descartada", () => (existsSync(second) ? undefined : true));
    await until("o branch descartado", () => (branches(folder).length === 1 ? true : undefined));
    expect(git(folder, "log", "--format=%s", "main")).not.toContain("feat: extra");
    expect(errors).toEqual([]);
  });

  it("a copy whose folder was deleted by hand shows as an orphan, and Limpar removes its branch", async () => {
    const { folder, page, errors } = await start();
    const copy = await buildInWorktree(page);
    await page.getByTestId("worktree-finished-notice").filter({ hasText: "terminou: Sucesso." }).waitFor({ timeout: WAIT_MS });
    rmSync(copy, { recursive: true, force: true });

    await page.locator('[data-testid="activity-bar"] [data-view="git"]').click();
    const row = page.getByTestId("worktree-list").locator('[data-testid="worktree-row"][data-status="orfa"]');
    await row.getByText("Órfã: pasta ausente").waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("worktrees-orphan.png") });
    await row.getByRole("button", { name: "Limpar" }).click();
    await page.getByRole("dialog").getByRole("button", { name: /^(Descartar|Limpar)$/ }).click();
    await page.getByTestId("worktree-list").getByText("Nenhuma worktree neste projeto.").waitFor({ timeout: WAIT_MS });
    await until("o branch da cópia removido", () => (branches(folder).length === 1 ? true : undefined));
    expect(git(folder, "worktree", "list", "--porcelain")).not.toContain(copy);
    expect(errors).toEqual([]);
  });
});
