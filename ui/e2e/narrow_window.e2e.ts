// The window at its minimum size (960×600): the first-start dialog covers the whole window, the
// top bar's parts keep their room (the project name its first 8 characters, a running build's
// pill one line beside the mode buttons, never over them), and the document pane keeps its tabs
// whole and breaks headings only between words.
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { wordsBrokenAcrossLines } from "./support/centre_layout";
import { git, gitRepo } from "./support/git_repo";
import { answerYes, beginPlanning } from "./support/planning";
import { e2eSession } from "./support/session";
import { WAIT_MS } from "./support/wait";
import { goTo } from "./support/mode_screen";

const session = e2eSession();

const NARROW = { width: 960, height: 600 };
const BRANCH = "feature/tela-de-entrada-com-nome-longo";

/** A feature with a plan, so the Home lists it (enough of them make the Home scroll). */
function planned(slug: string): Record<string, string> {
  return { [`.spec/features/${slug}/PHASES.md`]: `# ${slug}\n\n## Phase 1: Preparar\n- [ ] modelo\n` };
}

async function start(options: { profile: boolean; files?: Record<string, string> }) {
  const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n", ...options.files });
  git(folder, "checkout", "-q", "-b", BRANCH);
  const bin = session.fakeEngines();
  const { host, browser } = await session.start(folder, { env: { PATH: `${bin}:${process.env.PATH ?? ""}` } });
  const prefs: Array<[string, string]> = [["ui.startMode", "inicio"]];
  if (options.profile) prefs.push(["ui.profile", "guiado"]);
  for (const [key, value] of prefs) expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  expect((await host.call("engines_set_manual_path", { name: "codex", path: join(bin, "codex") })).status).toBe(200);
  const { page, errors } = await browser.open(host.pageUrl());
  await page.setViewportSize(NARROW);
  return { host, page, errors, folder };
}

/** The top bar's parts that overlap one another or leave the window, as "a × b" and "a ↦ out". */
function topBarClashes(page: Page): Promise<string[]> {
  return page.getByTestId("top-bar").evaluate((bar) => {
    const parts = Array.from(bar.children).filter((part) => part.getBoundingClientRect().width > 0);
    const name = (part: Element) => part.getAttribute("data-topbar") ?? part.className;
    const clashes: string[] = [];
    parts.forEach((part, index) => {
      const box = part.getBoundingClientRect();
      if (box.left < 0 || box.right > window.innerWidth || box.top < 0 || box.bottom > bar.getBoundingClientRect().bottom) clashes.push(`${name(part)} ↦ out`);
      for (const other of parts.slice(index + 1)) {
        const next = other.getBoundingClientRect();
        if (box.left < next.right - 0.5 && next.left < box.right - 0.5) clashes.push(`${name(part)} × ${name(other)}`);
      }
    });
    return clashes;
  });
}

/** How many characters of the project's name show before its ellipsis. */
function projectNameShown(page: Page): Promise<number> {
  return page.getByTestId("nav-project").locator(".project-name").evaluate((name) => {
    const text = name.firstChild!;
    const style = getComputedStyle(name);
    const context = document.createElement("canvas").getContext("2d")!;
    context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const fullWidth = name.scrollWidth;
    if (fullWidth <= name.clientWidth) return text.textContent!.length;
    const room = name.clientWidth - context.measureText("…").width;
    const range = document.createRange();
    let shown = 0;
    while (shown < text.textContent!.length) {
      range.setStart(text, 0);
      range.setEnd(text, shown + 1);
      if (range.getBoundingClientRect().width > room + 0.5) break;
      shown += 1;
    }
    return shown;
  });
}

describe("the window at 960×600", () => {
  it("the first-start dialog covers the Home and its scroll bar", async () => {
    const files = Object.assign({}, ...Array.from({ length: 14 }, (_, index) => planned(`recurso-${index + 1}`)));
    const { page, errors } = await start({ profile: false, files });
    await page.getByRole("dialog", { name: "Como você quer usar o Korvane?" }).waitFor({ timeout: WAIT_MS });
    await page.locator('[data-testid="feature-list"] [data-slug="recurso-14"]').waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("narrow-first-start.png") });
    // The Home is taller than its room and scrolls beneath the dialog (its bar is drawn by the page,
    // so a desktop engine paints it in its place among the rest, beneath the dialog).
    const home = page.getByTestId("home-screen");
    await expect.poll(() => home.evaluate((element) => element.scrollHeight > (element.parentElement?.clientHeight ?? 0))).toBe(true);
    // Every point of the window, the scroll bars' edge included, belongs to the dialog's overlay.
    const uncovered = await page.evaluate(() => {
      const overlay = document.querySelector('[data-testid="dialog-overlay"]')!;
      const points: Array<[number, number]> = [];
      for (let y = 0; y < window.innerHeight; y += 20) {
        for (let x = 0; x < window.innerWidth; x += 40) points.push([x, y]);
        for (let x = window.innerWidth - 16; x < window.innerWidth; x += 3) points.push([x, y]);
      }
      return points.filter(([x, y]) => !overlay.contains(document.elementFromPoint(x, y))).map(([x, y]) => `${x},${y}`);
    });
    expect(uncovered).toEqual([]);
    expect(errors).toEqual([]);
  });

  it("the top bar keeps 8 characters of the project's name beside Conversar's dot, and a running build's pill on one line", async () => {
    const { host, page, errors } = await start({ profile: true, files: planned("login") });
    await goTo(page, "Conversar");
    await beginPlanning(page);
    await page.getByTestId("mode-dot-conversar").waitFor({ timeout: WAIT_MS });
    await page.getByTestId("topbar-branch").waitFor({ state: "attached", timeout: WAIT_MS });
    await expect.poll(() => projectNameShown(page)).toBeGreaterThanOrEqual(8);
    await expect.poll(() => topBarClashes(page)).toEqual([]);
    await page.screenshot({ path: session.screenshot("narrow-topbar-question.png") });

    // Each step of the build waits long enough for the pill to be looked at.
    expect((await host.call("core_request", { payload: { type: "sim.mode", delayMs: 60_000 } })).status).toBe(200);
    await goTo(page, "Construir");
    await page.getByLabel("Documento de fases").fill(".spec/features/login/PHASES.md");
    await page.waitForFunction(() => document.querySelector('[data-testid="run-submit"]')?.getAttribute("aria-disabled") !== "true", undefined, { timeout: WAIT_MS });
    await page.getByTestId("run-submit").click();
    const pill = page.getByTestId("run-pill");
    await pill.waitFor({ timeout: WAIT_MS });
    await expect.poll(() => wordsBrokenAcrossLines(page.getByTestId("run-pill"))).toEqual([]);
    await expect
      .poll(() => pill.evaluate((button) => new Set(Array.from(button.getClientRects(), (box) => Math.round(box.top))).size === 1 && button.scrollHeight <= button.clientHeight + 1))
      .toBe(true);
    await expect.poll(() => topBarClashes(page)).toEqual([]);
    await expect.poll(() => projectNameShown(page)).toBeGreaterThanOrEqual(8);
    await page.screenshot({ path: session.screenshot("narrow-topbar-build.png") });
    expect(errors).toEqual([]);
  });

  it("the document pane keeps its tabs whole and breaks its headings only between words", async () => {
    const { page, errors } = await start({ profile: true });
    await goTo(page, "Conversar");
    await beginPlanning(page);
    await answerYes(page);

    const documents = page.getByTestId("documents-panel");
    const tabs = documents.getByRole("tablist", { name: "Documentos da conversa" });
    for (const name of ["Especificação", "Plano", "Fases"]) await tabs.getByRole("tab", { name }).waitFor({ timeout: WAIT_MS });
    await documents.getByRole("heading", { name: "Especificação" }).waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("narrow-documents.png") });

    // Every tab lies whole inside the pane's visible box, its label not cut.
    const cut = await documents.evaluate((pane) => {
      const room = pane.getBoundingClientRect();
      return Array.from(pane.querySelectorAll('[role="tab"]')).flatMap((tab) => {
        const box = tab.getBoundingClientRect();
        const whole = box.left >= room.left && box.right <= room.left + pane.clientWidth && tab.scrollWidth <= tab.clientWidth;
        return whole ? [] : [tab.textContent];
      });
    });
    expect(cut).toEqual([]);
    for (const tab of ["Especificação", "Fases"]) {
      await tabs.getByRole("tab", { name: tab }).click();
      await documents.getByRole("heading", { level: 1, name: tab }).waitFor({ timeout: WAIT_MS });
      await expect.poll(() => wordsBrokenAcrossLines(documents.locator('[role="tabpanel"] :is(h1, h2, h3)'))).toEqual([]);
    }
    await page.screenshot({ path: session.screenshot("narrow-documents-phases.png") });
    expect(errors).toEqual([]);
  });
});
