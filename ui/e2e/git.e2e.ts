// The git views in a real browser against the real backend and a real repository: staging,
// committing and amending from the git tab, reverting one block of a CRLF file from the review
// screen byte for byte, and creating and switching branches from the branch bar. Also: large
// statuses and diffs keep only what shows in the page.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it, type TestContext } from "vitest";
import type { Page } from "playwright-core";
import { e2eSession } from "./support/session";
import { git, gitRepo, writeFiles } from "./support/git_repo";
import { until } from "./support/wait";
import { playwrightDriver } from "./support/driver/playwright_driver";
import { openGitView, stageAllAtCentre, waitForBox } from "./support/steps";
import { centre } from "./support/driver/ui_driver";

const session = e2eSession();

async function start(context: TestContext, folder: string) {
  const { host, browser } = await session.start(folder);
  await session.needBackend(context, { git_status: { root: folder }, git_revert_hunk: { root: folder, path: "x", hunk: { from_a: 0, to_a: 0, from_b: 0, to_b: 0, expected_sha256: "0".repeat(64) } } });
  expect((await host.call("prefs_set", { key: "ui.profile", value: "desenvolvedor" })).status).toBe(200);
  expect((await host.call("prefs_set", { key: "ui.startMode", value: "codigo" })).status).toBe(200);
  const opened = await browser.open(host.pageUrl());
  return { host, ...opened };
}

async function openGitTab(page: Page) {
  await page.locator('[data-testid="activity-bar"] [data-view="git"]').click();
  await page.getByTestId("git-tab").waitFor();
}

const head = (folder: string) => git(folder, "rev-parse", "--abbrev-ref", "HEAD").trim();
const subject = (folder: string) => git(folder, "log", "-1", "--format=%s").trim();

function crlfLines(count: number, change: (index: number) => string | null = () => null): string {
  return Array.from({ length: count }, (_, index) => `${change(index) ?? `linha ${index + 1}`}\r\n`).join("");
}

describe("the git views", () => {
  it("stage, commit, amend, revert the second block of a CRLF file, create feature/x and switch back", async (context) => {
    const folder = session.projectFolder();
    const original = crlfLines(12);
    gitRepo(folder, { "a.txt": "um\n", "crlf.txt": original });
    writeFiles(folder, { "a.txt": "um\ndois\n", "crlf.txt": crlfLines(12, (index) => (index === 1 ? "mudou B" : index === 9 ? "mudou J" : null)) });
    const { page, errors } = await start(context, folder);
    await openGitTab(page);

    const tree = page.getByTestId("git-status-tree");
    const unstagedRow = tree.locator('[data-path="a.txt"][data-mode="unstaged"]');
    await unstagedRow.hover();
    await unstagedRow.getByRole("button", { name: "Preparar a.txt" }).click();
    await tree.locator('[data-path="a.txt"][data-mode="staged"]').waitFor();
    expect(git(folder, "diff", "--cached", "--name-only").trim()).toBe("a.txt");

    const card = page.getByTestId("git-commit-card");
    await card.getByRole("textbox", { name: "Mensagem do commit" }).fill("feat: primeira mudança");
    expect(await card.getByText("1 arquivo será incluído").count()).toBe(1);
    await card.getByRole("button", { name: "Commit em main" }).click();
    await until("o commit", () => (subject(folder) === "feat: primeira mudança" ? true : undefined));
    await page.getByTestId("git-op-bar").getByText(/^Commit [0-9a-f]+ criado\.$/).waitFor();
    await page.getByTestId("git-history").getByText("primeira mudança").waitFor();
    expect(await card.getByRole("textbox", { name: "Mensagem do commit" }).inputValue()).toBe("");

    await card.getByRole("textbox", { name: "Mensagem do commit" }).fill("fix: mensagem corrigida");
    await card.getByRole("button", { name: "Mais ações de commit" }).click();
    await page.getByRole("menuitem", { name: "Corrigir último commit (amend)" }).click();
    await until("o amend", () => (subject(folder) === "fix: mensagem corrigida" ? true : undefined));
    expect(git(folder, "rev-list", "--count", "HEAD").trim()).toBe("2");
    await page.getByTestId("git-history").getByText("mensagem corrigida").waitFor();
    await page.getByTestId("git-op-bar").getByText(/^Último commit corrigido: [0-9a-f]+\.$/).waitFor();
    await page.screenshot({ path: session.screenshot("git-tab.png") });

    await page.locator('[data-testid="mode-switch"] [data-mode="revisar"]').click();
    const review = page.getByTestId("review-screen");
    await review.waitFor();
    await review.getByTestId("review-list").locator('button[data-path="crlf.txt"]').click();
    const second = review.locator('[data-chunk="2"]');
    await second.waitFor();
    expect(await second.textContent()).toBe("Reverter trecho 2");
    await page.screenshot({ path: session.screenshot("git-review.png") });
    await second.click();
    const expected = crlfLines(12, (index) => (index === 1 ? "mudou B" : null));
    await until("o trecho revertido", () => (readFileSync(join(folder, "crlf.txt"), "latin1") === expected ? true : undefined));
    await review.locator('[data-chunk="1"]').waitFor();
    await expect.poll(() => review.locator("[data-chunk]").count()).toBe(1);

    await page.locator('[data-testid="mode-switch"] [data-mode="codigo"]').click();
    const selector = page.getByTestId("git-branch-selector");
    const ready = () => expect.poll(() => selector.getAttribute("aria-disabled")).toBeNull();
    await ready();
    await selector.click();
    await page.getByRole("textbox", { name: "Buscar ou criar branch…" }).fill("feature/x");
    await page.getByRole("option", { name: "Criar branch 'feature/x'" }).waitFor();
    await page.screenshot({ path: session.screenshot("git-branch-selector.png") });
    await page.keyboard.press("Enter");
    await until("o branch feature/x", () => (head(folder) === "feature/x" ? true : undefined));
    await expect.poll(() => selector.textContent()).toContain("feature/x");

    await ready();
    await selector.click();
    await page.locator('[role="option"][data-branch="main"]').click();
    await until("a volta para main", () => (head(folder) === "main" ? true : undefined));
    await expect.poll(() => selector.textContent()).toContain("main");
    expect(git(folder, "branch", "--list", "feature/x").trim()).toBe("feature/x");
    expect(errors).toEqual([]);
  });

  it("'Preparar tudo' clicked at its centre in a git view that scrolls stages every change", async (context) => {
    const folder = session.projectFolder();
    gitRepo(folder, { "a.txt": "um\n", "b.txt": "dois\n" });
    for (let index = 1; index < 80; index += 1) git(folder, "commit", "-q", "--allow-empty", "-m", `mudança ${index}`);
    writeFiles(folder, { "a.txt": "um\nmudou\n", "b.txt": "dois\nmudou\n", "novo.txt": "novo\n" });
    const { host, page, errors } = await start(context, folder);
    const ui = playwrightDriver(page, { host, errors });
    await openGitView(ui);
    await stageAllAtCentre(ui, folder, ["a.txt", "b.txt", "novo.txt"]);
    expect(errors).toEqual([]);
  });

  it("a change's row opens its diff wherever it is clicked: at its status letter and at its right end", async (context) => {
    const folder = session.projectFolder();
    gitRepo(folder, { "a.txt": "um\n", "b.txt": "dois\n" });
    writeFiles(folder, { "a.txt": "um\nmudou\n", "b.txt": "dois\nmudou\n" });
    const { host, page, errors } = await start(context, folder);
    const ui = playwrightDriver(page, { host, errors });
    await openGitView(ui);
    const row = (path: string) => `[data-testid="git-status-tree"] [data-path="${path}"][data-mode="unstaged"]`;
    const clicks = [
      { path: "a.txt", at: async () => centre(await waitForBox(ui, { css: `${row("a.txt")} .git-letter` })) },
      {
        path: "b.txt",
        at: async () => {
          const box = await waitForBox(ui, { css: row("b.txt") });
          return { x: box.left + box.width - 2, y: box.top + box.height / 2 };
        },
      },
    ];
    for (const { path, at } of clicks) {
      const { x, y } = await at();
      await ui.clickAt(x, y);
      await waitForBox(ui, { css: `[data-testid="git-diff-view"][data-path="${path}"]` }, 10_000);
    }
    expect(errors).toEqual([]);
  });

  it("a status of 10,000 files and a 20,000-line diff keep few rows and lines in the page", async (context) => {
    const folder = session.projectFolder();
    const big = Array.from({ length: 20_000 }, (_, index) => `linha ${index}\n`).join("");
    gitRepo(folder, { "grande.txt": big });
    writeFileSync(join(folder, "grande.txt"), big.replace(/linha (\d*7)\n/g, "mudou $1\n"));
    const files: Record<string, string> = {};
    for (let index = 0; index < 10_000; index += 1) files[`muitos/${Math.floor(index / 100)}/f${index}.txt`] = "x\n";
    writeFiles(folder, files);
    const { page, errors } = await start(context, folder);
    await openGitTab(page);
    const changes = page.getByTestId("git-section-changes");
    await changes.locator(".git-count").getByText("10001").waitFor({ timeout: 60_000 });
    expect(await page.locator(".git-row").count()).toBeLessThan(500);

    await page.getByTestId("git-status-tree").locator('[data-path="grande.txt"] .git-row-main').click();
    await page.locator(".git-diff-editors .cm-mergeView").waitFor({ timeout: 60_000 });
    await page.locator('[data-chunk="1"]').waitFor();
    expect(await page.locator(".cm-line").count()).toBeLessThan(1000);
    expect(errors).toEqual([]);
  });
});

describe("the git state from the first screen", () => {
  const chips = (page: Page) => page.getByTestId("home-screen").locator("[data-chip]");
  const chipTexts = async (page: Page) =>
    Promise.all((await chips(page).all()).map(async (chip) => [await chip.getAttribute("data-chip"), (await chip.textContent())?.trim()]));

  it("a repository with changes shows its branch, counts and next step on the files tab, without the git tab", async (context) => {
    const remote = session.projectFolder();
    git(remote, "init", "-q", "--bare", "-b", "main");
    const folder = session.projectFolder();
    gitRepo(folder, { "a.txt": "um\n", "b.txt": "dois\n" });
    git(folder, "remote", "add", "origin", remote);
    git(folder, "push", "-q", "-u", "origin", "main");
    writeFiles(folder, { "c.txt": "três\n" });
    git(folder, "add", "c.txt");
    git(folder, "commit", "-q", "-m", "segundo commit");
    writeFiles(folder, { "a.txt": "um\nmudou\n", "novo-1.txt": "n1\n", "novo-2.txt": "n2\n" });
    const { page, errors } = await start(context, folder);

    await expect.poll(() => page.locator('[data-testid="activity-bar"] [data-view="files"]').getAttribute("aria-selected")).toBe("true");
    await expect.poll(() => page.getByTestId("git-status-branch").textContent()).toContain("main");
    await expect.poll(() => page.getByTestId("topbar-branch").textContent()).toBe("main");
    await expect.poll(() => page.getByTestId("mode-count-revisar").textContent()).toBe("3");
    await expect.poll(() => page.getByTestId("git-badge").textContent()).toBe("3");
    await page.screenshot({ path: session.screenshot("git-state-codigo.png") });

    await page.locator('[data-testid="mode-switch"] [data-mode="inicio"]').click();
    await expect.poll(() => page.getByTestId("next-step-card").getAttribute("data-kind")).toBe("changes");
    await expect.poll(() => chipTexts(page)).toEqual([
      ["branch", "main"],
      ["sync", "↑1 ↓0"],
      ["pending", "3 alterações pendentes"],
    ]);
    expect(await chips(page).first().evaluate((chip) => chip.classList.contains("font-mono"))).toBe(true);
    await page.screenshot({ path: session.screenshot("git-state-inicio.png") });

    // A push changes only what is under .git, which the tree watch leaves out; the new file brings
    // the refresh.
    git(folder, "push", "-q");
    writeFiles(folder, { "novo-3.txt": "n3\n" });
    await expect.poll(() => chipTexts(page)).toEqual([
      ["branch", "main"],
      ["sync", "sincronizado"],
      ["pending", "4 alterações pendentes"],
    ]);
    expect(await page.getByTestId("git-tab").count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it("a detached head reads HEAD desanexado in the status bar, the switcher and the Home", async (context) => {
    const folder = session.projectFolder();
    gitRepo(folder, { "a.txt": "um\n" });
    git(folder, "checkout", "-q", "--detach");
    const { page, errors } = await start(context, folder);
    await expect.poll(() => page.getByTestId("git-status-branch").textContent()).toContain("HEAD desanexado");
    await expect.poll(() => page.getByTestId("topbar-branch").textContent()).toBe("HEAD desanexado");
    expect(await page.getByTestId("git-badge").count()).toBe(0);
    await page.locator('[data-testid="mode-switch"] [data-mode="inicio"]').click();
    await expect.poll(() => chipTexts(page)).toEqual([
      ["branch", "HEAD desanexado"],
      ["sync", "sem upstream"],
    ]);
    expect(errors).toEqual([]);
  });
});
