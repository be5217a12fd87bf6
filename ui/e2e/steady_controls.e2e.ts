// Controls that keep their place while the state beside them changes: the mode buttons when
// Conversar's dot, Revisar's count and Construir's dot appear, the status bar's items when a build
// run starts, the run's figures in the top bar and the status bar as its phase changes, the start
// composer's text box when the assistants' check and the reason worktrees cannot be used arrive
// after it is painted.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { gitRepo, writeFiles } from "./support/git_repo";
import { beginPlanning } from "./support/planning";
import { e2eSession } from "./support/session";
import { WAIT_MS } from "./support/wait";
import { goTo } from "./support/mode_screen";
import { settledBoxInPage } from "./support/driver/page_functions";

const session = e2eSession();
const PLAN = { "README.md": "# loja\n", ".spec/features/login/PHASES.md": "# login\n\n## Phase 1: Preparar\n- [ ] modelo\n\n## Phase 2: Construir\n- [ ] telas\n" };

async function start(size: { width: number; height: number }, files: Record<string, string> = PLAN) {
  const folder = gitRepo(session.projectFolder(), files);
  const { host, browser } = await session.start(folder, { env: { PATH: `${session.fakeEngines()}:${process.env.PATH ?? ""}` } });
  for (const [key, value] of [["ui.profile", "guiado"], ["ui.startMode", "inicio"]]) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  const { page, errors } = await browser.open(host.pageUrl());
  await page.setViewportSize(size);
  return { host, page, errors, folder };
}

/**
 * The left edge and width of each of the selector's elements, from the left edge of its parent (a
 * narrow top bar gives a running build's pill room by shortening the project's name, which moves
 * the mode buttons together), to a tenth of a pixel.
 */
function boxes(page: Page, selector: string): Promise<string[]> {
  return page.evaluate(
    (query) =>
      Array.from(document.querySelectorAll(query), (element) => {
        const box = element.getBoundingClientRect();
        const left = box.left - element.parentElement!.getBoundingClientRect().left;
        return `${element.getAttribute("data-mode") ?? element.className} ${left.toFixed(1)}+${box.width.toFixed(1)}`;
      }),
    selector,
  );
}

const MODE_BUTTONS = '[data-testid="mode-switch"] button';
// The status bar's items, each by its box in the bar (the run's own text may grow inside its slot).
const STATUS_ITEMS = '[data-testid="status-bar"] > :not(.statusbar-spacer)';

describe.each([
  { width: 1280, height: 800 },
  { width: 960, height: 600 },
])("at $width×$height", (size) => {
  it("the mode buttons and the status bar's items stay in place as the indicators and a build run appear", async () => {
    const { host, page, errors, folder } = await start(size);
    await goTo(page, "Conversar");
    await page.getByTestId("status-run").waitFor({ timeout: WAIT_MS });
    const modes = await boxes(page, MODE_BUTTONS);
    const items = await boxes(page, STATUS_ITEMS);

    await beginPlanning(page);
    await page.getByTestId("mode-dot-conversar").waitFor({ timeout: WAIT_MS });
    expect(await boxes(page, MODE_BUTTONS)).toEqual(modes);

    writeFiles(folder, { "novo-1.txt": "n1\n", "novo-2.txt": "n2\n" });
    await expect.poll(() => page.getByTestId("mode-count-revisar").textContent(), { timeout: WAIT_MS }).toBe("2");
    expect(await boxes(page, MODE_BUTTONS)).toEqual(modes);

    // Each step of the build waits long enough for the bars to be looked at.
    expect((await host.call("core_request", { payload: { type: "sim.mode", delayMs: 60_000 } })).status).toBe(200);
    await goTo(page, "Construir");
    await page.getByLabel("Documento de fases").fill(".spec/features/login/PHASES.md");
    await page.waitForFunction(() => document.querySelector('[data-testid="run-submit"]')?.getAttribute("aria-disabled") !== "true", undefined, { timeout: WAIT_MS });
    await page.getByTestId("run-submit").click();
    await expect.poll(() => page.getByTestId("status-run").getAttribute("data-kind"), { timeout: WAIT_MS }).toBe("active");
    await page.getByTestId("mode-dot-construir").waitFor({ timeout: WAIT_MS });
    expect(await boxes(page, MODE_BUTTONS)).toEqual(modes);
    expect(await boxes(page, STATUS_ITEMS)).toEqual(items);
    await page.screenshot({ path: session.screenshot(`steady-bars-${size.width}.png`) });
    expect(errors).toEqual([]);
  });

  it("the run pill and the status bar's run text keep their boxes as the build goes from phase 1 to phase 2", async () => {
    const { host, page, errors } = await start(size);
    expect((await host.call("core_request", { payload: { type: "sim.mode", delayMs: 1_000 } })).status).toBe(200);
    await goTo(page, "Construir");
    await page.getByLabel("Documento de fases").fill(".spec/features/login/PHASES.md");
    await page.waitForFunction(() => document.querySelector('[data-testid="run-submit"]')?.getAttribute("aria-disabled") !== "true", undefined, { timeout: WAIT_MS });
    await page.getByTestId("run-submit").click();
    const figures = async (phase: number) => {
      await expect.poll(() => page.getByTestId("status-run").textContent(), { timeout: WAIT_MS }).toMatch(new RegExp(`fase ${phase} `));
      await expect.poll(() => page.getByTestId("run-pill").textContent(), { timeout: WAIT_MS }).toMatch(new RegExp(`fase ${phase}/\\d+ · \\d`));
      return { pill: await page.evaluate(settledBoxInPage, '[data-testid="run-pill"]'), status: await page.evaluate(settledBoxInPage, '[data-testid="status-run"]') };
    };
    const first = await figures(1);
    await page.screenshot({ path: session.screenshot(`steady-run-figures-${size.width}-1.png`) });
    const second = await figures(2);
    await page.screenshot({ path: session.screenshot(`steady-run-figures-${size.width}-2.png`) });
    expect(second).toEqual(first);
    expect(errors).toEqual([]);
  });

  // Answers that come after the composer is first painted; each is held until then, as a slow one
  // would be. The repository has no commit, so the separate copy is unavailable, with its reason.
  it.each([
    { what: "the reason worktrees cannot be used", command: "worktree_availability", shown: '[data-testid="composer-start"] [role="note"]', text: /ainda não tem commit/ },
    { what: "the assistants' check", command: "engines_resolve", shown: '[data-testid="composer-start-reason"]', text: /^Escreva a primeira mensagem$/ },
  ])("Planejamento's start composer keeps its text box in place when $what arrives", async ({ command, shown, text }) => {
    const { page, errors } = await start(size, {});
    let answer = () => {};
    const held = new Promise<void>((resolve) => (answer = resolve));
    await page.route(new RegExp(`/ipc/${command}\\?`), async (route) => {
      await held;
      await route.continue();
    });
    await page.reload();
    const textBox = '[data-testid="planejamento-start-text"]';
    await page.locator(textBox).waitFor({ timeout: WAIT_MS });
    const before = await page.evaluate(settledBoxInPage, textBox);
    await page.screenshot({ path: session.screenshot(`steady-composer-${command}-${size.width}-held.png`) });

    answer();
    await expect.poll(() => page.locator(shown).textContent(), { timeout: WAIT_MS }).toMatch(text);
    expect(await page.evaluate(settledBoxInPage, textBox)).toEqual(before);
    await page.screenshot({ path: session.screenshot(`steady-composer-${command}-${size.width}.png`) });
    expect(errors).toEqual([]);
  });
});
