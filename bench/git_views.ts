// The git views in Chromium against the test host. Status: a repository with 10 000 changed
// files (8 000 modified, 2 000 untracked); the time from the refresh's git answers to the painted
// panel against the `git_status` call alone from the same page, medians in one run (at most 0.5x
// in the list view, 1x in the tree view). Diff: a 20 000-line file with 2 000 scattered edits and
// one rewritten whole; the time from the `git_diff` answer to the first painted frame, side by
// side and unified, against a bare read-only CodeMirror editor of the same text (at most 3x);
// scrolling the diff top to bottom has no frame over 50 ms. Bundled and run by scripts/run-bench;
// the page's timing hooks come from git_views_hooks.ts, its bare editor from git_views_page.ts.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { STEP_LIMIT_MS, withHostBrowser } from "./bench_page";
import { printFigure, unitOf } from "./bench_figure";
import { median } from "./bench_median";
import { git, gitRepo, writeFiles } from "../ui/e2e/support/git_repo";
import { startTestHost, type TestHost } from "../ui/e2e/support/testhost";

const PAGE_SCRIPT = process.env.KORVANE_BENCH_PAGE_SCRIPT!;
const HOOKS_SCRIPT = process.env.KORVANE_BENCH_HOOKS_SCRIPT!;
const ROUNDS = 5;
// A diff's first frame varies by a third from one opening to the next: five openings, not three, give its median.
const DIFF_ROUNDS = 5;
const LINES = 20_000;

let failed = false;
const report = (name: string, value: number, target: string, ok: boolean) => {
  failed ||= !ok;
  console.log(`${name}: ${value.toFixed(2)} (meta ${target}) ${ok ? "ok" : "FORA DA META"}`);
  printFigure(`git_views ${name}`, value, unitOf(name), target);
};

const lines = (change: (index: number) => string | null) => Array.from({ length: LINES }, (_, index) => `${change(index) ?? `linha ${index} do arquivo grande`}\n`).join("");

/** The repository: two small warm-up and toggle files, the two large diffs, 7 997 more modified files and 2 000 untracked. */
function benchRepository(): string {
  const folder = mkdtempSync(join(tmpdir(), "korvane-bench-git-"));
  const tracked: Record<string, string> = { "0_pequeno.txt": "um\n", "0_alterna.txt": "a\n", "a_grande.txt": lines(() => null), "a_reescrito.txt": lines(() => null) };
  for (let index = 0; index < 7_996; index += 1) tracked[`m/${Math.floor(index / 100)}/f${index}.txt`] = "x\n";
  gitRepo(folder, tracked);
  const changed: Record<string, string> = { "0_pequeno.txt": "dois\n", "0_alterna.txt": "b\n" };
  changed["a_grande.txt"] = lines((index) => (index % 10 === 3 ? `mudou ${index}` : null));
  changed["a_reescrito.txt"] = lines((index) => `reescrita ${index}`);
  for (let index = 0; index < 7_996; index += 1) changed[`m/${Math.floor(index / 100)}/f${index}.txt`] = "y\n";
  for (let index = 0; index < 2_000; index += 1) changed[`u/${Math.floor(index / 100)}/n${index}.txt`] = "novo\n";
  writeFiles(folder, changed);
  return folder;
}

async function withPage<T>(host: TestHost, run: (page: Page) => Promise<T>): Promise<T> {
  return withHostBrowser(async (context) => {
    await context.addInitScript({ content: readFileSync(HOOKS_SCRIPT, "utf8") });
    const page = await context.newPage();
    page.setDefaultTimeout(STEP_LIMIT_MS);
    return run(page);
  });
}

const changesCount = (page: Page, count: number) =>
  page.locator('[data-testid="git-section-changes"] .git-count').getByText(String(count), { exact: true }).waitFor();

async function openGitTab(page: Page, host: TestHost, count: number): Promise<void> {
  await page.goto(host.pageUrl());
  await page.locator('[data-testid="activity-bar"] [data-view="git"]').click();
  await page.getByTestId("git-tab").waitFor();
  await page.addScriptTag({ content: readFileSync(PAGE_SCRIPT, "utf8") });
  await changesCount(page, count);
}

/** In the page: `git_status` alone, from the request to the parsed answer. */
function statusCallMs(page: Page, host: TestHost, root: string): Promise<number> {
  return page.evaluate(
    async ({ token, root }) => {
      window.gitBench.raw = true;
      const t0 = performance.now();
      const response = await fetch("/ipc/git_status?label=main", { method: "POST", headers: { "Content-Type": "application/json", "X-Korvane-Token": token }, body: JSON.stringify({ root }) });
      await response.json();
      window.gitBench.raw = false;
      return performance.now() - t0;
    },
    { token: host.token, root },
  );
}

/** Changes one file, refreshes, and answers the time from the refresh's last git answer to the panel painted with the new count. */
async function statusPanelMs(page: Page, folder: string, round: number, total: number): Promise<number> {
  const clean = round % 2 === 0;
  writeFiles(folder, { "0_alterna.txt": clean ? "a\n" : "b\n" });
  const expected = clean ? total - 1 : total;
  await page.locator('.git-tab button[aria-label="Atualizar"]').waitFor();
  return page.evaluate(async (expected) => {
    window.gitBench.answers = [];
    (document.querySelector('.git-tab button[aria-label="Atualizar"]') as HTMLElement).click();
    const painted = await window.paintedWhen(
      () => document.querySelector('[data-testid="git-section-changes"] .git-count')?.textContent === String(expected),
    );
    const answered = window.gitBench.answers.filter((answer) => answer.at <= painted && (answer.command === "git_status" || answer.command === "git_log"));
    return painted - Math.max(...answered.map((answer) => answer.at));
  }, expected);
}

async function statusFigures(host: TestHost, folder: string, total: number): Promise<void> {
  for (const view of ["list", "tree"] as const) {
    const layout = { staged: true, changes: true, graph: true, worktrees: true, changesView: view, showBuilds: false };
    await host.call("prefs_set", { key: `git.panel:${folder}`, value: JSON.stringify(layout) });
    await withPage(host, async (page) => {
      await openGitTab(page, host, total);
      const panel: number[] = [];
      const call: number[] = [];
      for (let round = 0; round < ROUNDS * 2; round += 1) {
        const ms = await statusPanelMs(page, folder, round, total);
        if (round >= 2) panel.push(ms);
        if (round % 2 === 1) call.push(await statusCallMs(page, host, folder));
      }
      const target = view === "list" ? 0.5 : 1;
      const ratio = median(panel) / median(call);
      report(`status (${view === "list" ? "lista" : "árvore"}): painel pintado após as respostas / git_status sozinho`, ratio, `<= ${target}`, ratio <= target);
    });
  }
}

/** Opens a file's diff from the status list; answers the time from its `git_diff` answer to the first painted frame. */
async function diffPaintMs(page: Page, path: string, layout: string): Promise<number> {
  const row = page.getByTestId("git-status-tree").locator(`[data-path="${path}"] .git-row-main`).first();
  await page.evaluate(() => (window.gitBench.answers = []));
  await row.click();
  return page.evaluate(
    async ({ path, layout }) => {
      const painted = await window.paintedWhen(() => document.querySelector(`.git-diff-view[data-path="${path}"] .git-diff-editors[data-layout="${layout}"] .cm-line`) !== null);
      const answers = window.gitBench.answers.filter((answer) => answer.command === "git_diff" && answer.at <= painted);
      return painted - answers[answers.length - 1].at;
    },
    { path, layout },
  );
}

/** In the page: a bare read-only editor of the file's working text, from creation to its first painted frame. */
function bareDiffMs(page: Page, host: TestHost, root: string, path: string): Promise<number> {
  return page.evaluate(
    async ({ token, root, path }) => {
      window.gitBench.raw = true;
      const response = await fetch("/ipc/git_diff?label=main", { method: "POST", headers: { "Content-Type": "application/json", "X-Korvane-Token": token }, body: JSON.stringify({ root, path, mode: "unstaged" }) });
      const diff = (await response.json()) as { after: string };
      window.gitBench.raw = false;
      const holder = document.createElement("div");
      holder.style.cssText = "position:fixed;left:0;top:0;width:700px;height:500px;z-index:9999;background:#111;overflow:auto";
      document.body.append(holder);
      const ms = await window.barePainted(diff.after, holder);
      holder.remove();
      return ms;
    },
    { token: host.token, root, path },
  );
}

/** Scrolls the open diff of `path` from top to bottom, a screen per frame; answers the longest frame in ms. */
function longestScrollFrame(page: Page, path: string): Promise<number> {
  return page.evaluate(async (path) => {
    // The diffs opened before stay in their hidden tabs: the scroller is found from this one's editor.
    let scroller = document.querySelector<HTMLElement>(`.git-diff-view[data-path="${path}"] .git-diff-editors .cm-content`);
    while (scroller && !(scroller.scrollHeight > scroller.clientHeight + 100 && /auto|scroll/.test(getComputedStyle(scroller).overflowY))) scroller = scroller.parentElement;
    if (!scroller) throw new Error("a vista do diff não rola");
    let longest = 0;
    let last = performance.now();
    while (scroller.scrollTop + scroller.clientHeight < scroller.scrollHeight - 1) {
      scroller.scrollTop += scroller.clientHeight * 0.9;
      await new Promise((done) => requestAnimationFrame(() => done(null)));
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }
    return longest;
  }, path);
}

async function diffFigures(host: TestHost, folder: string, total: number): Promise<void> {
  const files = [
    ["a_grande.txt", "2 000 trechos"],
    ["a_reescrito.txt", "reescrito"],
  ] as const;
  const list = { staged: true, changes: true, graph: true, worktrees: true, changesView: "list", showBuilds: false };
  await host.call("prefs_set", { key: `git.panel:${folder}`, value: JSON.stringify(list) });
  const app = new Map<string, number[]>();
  const bare = new Map<string, number[]>();
  let longest = 0;
  for (let round = 0; round < DIFF_ROUNDS; round += 1) {
    for (const layout of ["side-by-side", "unified"] as const) {
      await withPage(host, async (page) => {
        await openGitTab(page, host, total);
        await page.getByTestId("git-status-tree").locator('[data-path="0_pequeno.txt"] .git-row-main').first().click();
        await page.locator('.git-diff-view[data-path="0_pequeno.txt"] .cm-line').first().waitFor();
        if (layout === "unified") await page.getByRole("radio", { name: "Unificado" }).click();
        for (const [path] of files) {
          const key = `${path} ${layout}`;
          app.set(key, [...(app.get(key) ?? []), await diffPaintMs(page, path, layout)]);
          if (round === 0 && layout === "side-by-side" && path === "a_grande.txt") longest = await longestScrollFrame(page, path);
        }
        if (layout === "side-by-side") {
          for (const [path] of files) bare.set(path, [...(bare.get(path) ?? []), await bareDiffMs(page, host, folder, path)]);
        }
      });
    }
  }
  for (const [path, label] of files) {
    for (const layout of ["side-by-side", "unified"] as const) {
      const ratio = median(app.get(`${path} ${layout}`)!) / median(bare.get(path)!);
      console.log(`  ${path} ${layout}: diff ${median(app.get(`${path} ${layout}`)!).toFixed(1)} ms, editor puro ${median(bare.get(path)!).toFixed(1)} ms (medianas)`);
      report(`diff ${label} (${layout === "side-by-side" ? "lado a lado" : "unificado"}): primeiro quadro / editor puro`, ratio, "<= 3", ratio <= 3);
    }
  }
  report("diff: rolagem do início ao fim, maior quadro em ms", longest, "<= 50", longest <= 50);
}

async function main(): Promise<void> {
  const folder = benchRepository();
  const total = Number(git(folder, "status", "--porcelain", "--untracked-files=all").split("\n").filter((line) => line.trim() !== "").length);
  const host = await startTestHost(folder);
  try {
    await host.call("prefs_set", { key: "ui.profile", value: "desenvolvedor" });
    await host.call("prefs_set", { key: "ui.startMode", value: "codigo" });
    await statusFigures(host, folder, total);
    await diffFigures(host, folder, total);
  } finally {
    await host.stop();
    rmSync(folder, { recursive: true, force: true });
  }
  process.exitCode = failed ? 1 : 0;
}

await main();
