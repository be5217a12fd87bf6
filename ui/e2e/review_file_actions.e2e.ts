// Revisar in a narrow centre (200 px at 960×600, the git view and Planejamento open) with a
// planning's three files changed: whatever file is chosen, its actions ("Explicar", "Desfazer
// arquivo") are seen with that file's name beside or above them, at every scroll of the screen
// that shows them, and "Desfazer arquivo" names the file in its confirmation.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { gitRepo, writeFiles } from "./support/git_repo";
import { e2eSession } from "./support/session";
import { WAIT_MS } from "./support/wait";
import { goTo } from "./support/mode_screen";
import { openAtMinimumSize } from "./support/window_start";

const session = e2eSession();

const FOLDER = ".spec/features/exportar-relatorios";
const NAMES = ["PHASES.md", "PLAN.md", "SPEC.md"];
const SQUEEZED = { sidebar: { size: 420 }, planejamento: { size: 520 } };

async function start(): Promise<{ page: Page; errors: string[] }> {
  const files = Object.fromEntries(NAMES.map((name) => [`${FOLDER}/${name}`, `# ${name}\n\n- primeiro passo\n`]));
  const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n", ...files });
  writeFiles(folder, Object.fromEntries(NAMES.map((name) => [`${FOLDER}/${name}`, `# ${name}\n\n- primeiro passo\n- segundo passo\n`])));
  const { page, errors } = await openAtMinimumSize(session, folder, { profile: "guiado", startMode: "revisar", modes: { revisar: SQUEEZED } });
  return { page, errors };
}

/**
 * Scrolls Revisar's screen step by step and answers, for every scroll at which a file action is
 * wholly in view, the nearest file name in view beside or above it there. An action seen without
 * a name answers "".
 */
function namesSeenWithActions(page: Page): Promise<Array<{ action: string; name: string }>> {
  return page.getByTestId("review-screen").evaluate(async (screen) => {
    const scroller = screen.querySelector<HTMLElement>(".review-layout")!;
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const inView = (box: DOMRect, view: DOMRect) => box.height > 0 && box.top >= view.top - 0.5 && box.bottom <= view.bottom + 0.5;
    const seen: Array<{ action: string; name: string }> = [];
    for (let top = 0; ; top += 24) {
      scroller.scrollTop = top;
      await frame();
      const view = scroller.getBoundingClientRect();
      const names = Array.from(screen.querySelectorAll<HTMLElement>(".path-label-name"))
        .map((name) => ({ text: name.textContent ?? "", box: name.getBoundingClientRect() }))
        .filter((name) => inView(name.box, view));
      for (const action of screen.querySelectorAll<HTMLElement>('[role="toolbar"] button')) {
        const box = action.getBoundingClientRect();
        if (!inView(box, view)) continue;
        const above = names.filter((name) => name.box.top < box.bottom).sort((a, b) => b.box.top - a.box.top);
        seen.push({ action: action.textContent ?? "", name: above[0]?.text ?? "" });
      }
      if (scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1 || scroller.scrollTop < top) return seen;
    }
  });
}

describe("Revisar in a narrow centre", () => {
  it.each(NAMES)("the actions of %s are seen with its name, and undoing it names it in the confirmation", async (name) => {
    const { page, errors } = await start();
    await goTo(page, "Revisar");
    const width = await page.locator('section[data-layout-panel="center"]').evaluate((centre) => Math.round(centre.getBoundingClientRect().width));
    expect(width).toBeLessThanOrEqual(240);
    await page.getByTestId("review-list").locator(`button[data-path="${FOLDER}/${name}"]`).click({ timeout: WAIT_MS });
    const toolbar = page.getByTestId("review-diff").getByRole("toolbar");
    await toolbar.getByRole("button", { name: "Desfazer arquivo" }).waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot(`review-file-actions-${name}.png`) });

    const seen = await namesSeenWithActions(page);
    expect(seen.map((entry) => entry.action).sort()).toEqual(expect.arrayContaining(["Desfazer arquivo", "Explicar"]));
    expect(seen.filter((entry) => entry.name !== name)).toEqual([]);

    await toolbar.getByRole("button", { name: "Desfazer arquivo" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.waitFor({ timeout: WAIT_MS });
    await expect.poll(() => dialog.textContent()).toContain(`${FOLDER}/${name}`);
    await page.screenshot({ path: session.screenshot(`review-file-undo-${name}.png`) });
    expect(errors).toEqual([]);
  });
});
