// Labels in a narrow centre at the window's minimum size (960×600) with the git view and
// Planejamento open: a planning's files under a long folder read with their names whole in the
// review list, the git view's rows and the diff's header (the folder gives way first, the whole
// path in the tooltip), and Painel's search hint fits its field.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { gitRepo } from "./support/git_repo";
import { e2eSession } from "./support/session";
import { WAIT_MS } from "./support/wait";
import { goTo } from "./support/mode_screen";

const session = e2eSession();

const NARROW = { width: 960, height: 600 };
const FOLDER = ".spec/features/adicionar-uma-opcao-de-exportar-relatorios";
const NAMES = ["PHASES.md", "PLAN.md", "SPEC.md"];

async function start(): Promise<{ page: Page; errors: string[] }> {
  const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
  mkdirSync(join(folder, FOLDER), { recursive: true });
  for (const name of NAMES) writeFileSync(join(folder, FOLDER, name), `# ${name}\n\n- primeiro passo\n`);
  const { host, browser } = await session.start(folder);
  for (const [key, value] of [["ui.profile", "guiado"], ["ui.startMode", "inicio"]]) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  const { page, errors } = await browser.open(host.pageUrl());
  await page.setViewportSize(NARROW);
  return { page, errors };
}

/** Opens Planejamento when it is folded into its rail. */
async function showPlanejamento(page: Page): Promise<void> {
  const rail = page.getByTestId("planejamento-rail");
  if (await rail.isVisible()) await rail.click();
  await page.getByTestId("planejamento-panel").waitFor({ timeout: WAIT_MS });
}

/**
 * What keeps the file's name from reading whole inside the element: "" when nothing does. The
 * name is the end of the last text that ends with it; every box around it that clips must hold
 * all of its characters, so a name cut by an ellipsis or by a clipping box shows here.
 */
function nameCut(container: Locator, name: string): Promise<string> {
  return container.evaluate((element, name) => {
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    let text: Text | null = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) if (node.textContent!.endsWith(name)) text = node as Text;
    if (!text) return `"${name}" não aparece`;
    const range = document.createRange();
    range.setStart(text, text.length - name.length);
    range.setEnd(text, text.length);
    const glyphs = range.getBoundingClientRect();
    for (let box: Element | null = text.parentElement; box && box !== document.body; box = box.parentElement) {
      if (getComputedStyle(box).overflowX === "visible") continue;
      const clip = box.getBoundingClientRect();
      if (glyphs.left < clip.left - 0.5 || glyphs.right > clip.right + 0.5) return `"${name}" cortado por ${box.tagName.toLowerCase()}.${String(box.className).split(" ")[0]}`;
    }
    return "";
  }, name);
}

/** The tooltips inside the element (and its own). */
function tooltips(container: Locator): Promise<string[]> {
  return container.evaluate((element) => [element, ...element.querySelectorAll("[title]")].map((node) => node.getAttribute("title") ?? "").filter(Boolean));
}

describe("a narrow centre at 960×600", () => {
  it("shows a planning's file names whole in the review list, the git rows and the diff's header, with the whole path in a tooltip", async () => {
    const { page, errors } = await start();
    await goTo(page, "Revisar");
    const gitView = page.locator('[data-testid="activity-bar"] [data-view="git"]');
    if ((await gitView.getAttribute("aria-selected")) !== "true") await gitView.click();
    await page.getByTestId("git-tab").waitFor({ timeout: WAIT_MS });
    await showPlanejamento(page);

    const problems: string[] = [];
    const check = async (where: string, element: Locator, name: string) => {
      const cut = await nameCut(element, name);
      if (cut) problems.push(`${where}: ${cut}`);
      if (!(await tooltips(element)).includes(`${FOLDER}/${name}`)) problems.push(`${where}: sem o caminho inteiro na dica de ${name}`);
    };
    const gitRow = (name: string) => page.getByTestId("git-tab").locator(`.git-row[data-path="${FOLDER}/${name}"]`);
    for (const name of NAMES) {
      const reviewRow = page.getByTestId("review-list").locator(`button[data-path="${FOLDER}/${name}"]`);
      await reviewRow.waitFor({ timeout: WAIT_MS });
      await gitRow(name).waitFor({ timeout: WAIT_MS });
      await check("lista", reviewRow, name);
      await check("git", gitRow(name), name);
    }
    await page.screenshot({ path: session.screenshot("narrow-centre-paths-review.png") });

    // The git rows open each file's diff in the centre, whose header then holds the path.
    for (const name of NAMES) {
      await gitRow(name).locator(".git-row-main").click();
      await showPlanejamento(page);
      const header = page.locator(`[data-testid="git-diff-view"][data-path="${FOLDER}/${name}"]:visible .git-diff-header`);
      await header.waitFor({ timeout: WAIT_MS });
      await check("cabeçalho", header, name);
    }
    await page.screenshot({ path: session.screenshot("narrow-centre-paths-diff.png") });
    expect(problems).toEqual([]);
    expect(errors).toEqual([]);
  });

  it("shows Painel's search hint whole inside its field", async () => {
    const { page, errors } = await start();
    await page.getByTestId("nav-painel").click();
    await page.getByRole("tab", { name: "Construções" }).click({ timeout: WAIT_MS });
    const search = page.getByRole("searchbox", { name: "Buscar no histórico" });
    await search.waitFor({ timeout: WAIT_MS });
    // The hint's width in the field's own font against the room inside the field.
    const fit = await search.evaluate((input: HTMLInputElement) => {
      const style = getComputedStyle(input);
      const context = document.createElement("canvas").getContext("2d")!;
      context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      return { hint: input.placeholder, fits: context.measureText(input.placeholder).width <= room };
    });
    await page.screenshot({ path: session.screenshot("narrow-centre-painel-search.png") });
    expect(fit).toEqual({ hint: fit.hint, fits: true });
    expect(errors).toEqual([]);
  });
});
