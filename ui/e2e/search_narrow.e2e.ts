// Project search in a sidebar at its minimum: each result line is shown from its first non-blank
// character and its match is in view, however deep the line's indentation or far into the line
// the match lies.
import { describe, expect, it } from "vitest";
import { gitRepo } from "./support/git_repo";
import { e2eSession } from "./support/session";
import { waitForBox } from "./support/steps";
import { WAIT_MS } from "./support/wait";
import { openAtMinimumSize } from "./support/window_start";

const session = e2eSession();

const NARROWEST = { sidebar: { size: 160 }, planejamento: { size: 540 } };
const SOURCE = [
  "function soma(itens) {",
  "                while (indice < itens.length) total += itens[indice++].limite;",
  "\t\t\treturn limite;",
  "  const rotulo = 'um texto comprido antes do termo procurado, que o painel estreito não comporta: limite';",
  "}",
].join("\n");

/** Each result's text as it begins, and whether its match is wholly inside the result's visible box. */
function resultsInPage() {
  return Array.from(document.querySelectorAll<HTMLElement>('[data-testid="search-result"]')).map((result) => {
    const text = result.querySelector<HTMLElement>(".search-result-text")!;
    const match = text.querySelector("mark")!.getBoundingClientRect();
    const view = text.getBoundingClientRect();
    const visible = match.width > 0 && match.left >= view.left - 0.5 && match.right <= view.right + 0.5;
    return { starts: (text.textContent ?? "").slice(0, 1), visible };
  });
}

describe("project search in a narrow sidebar", () => {
  it("shows each line from its first non-blank character with its match in view", async () => {
    const folder = gitRepo(session.projectFolder(), { "src/soma.js": `${SOURCE}\n` });
    const { page, ui } = await openAtMinimumSize(session, folder, { profile: "desenvolvedor", startMode: "codigo", modes: { codigo: NARROWEST } });
    await page.locator("[data-files-tab]").waitFor({ timeout: WAIT_MS });
    const sidebar = await waitForBox(ui, { css: '[data-layout-panel="sidebar"]' });
    expect(Math.round(sidebar.width)).toBeLessThanOrEqual(200);

    await page.keyboard.press("Control+Shift+F");
    const input = page.getByLabel("Termo da pesquisa no projeto");
    await input.fill("limite");
    await input.press("Enter");
    await page.getByText("3 resultados em 1 arquivos").waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("search-narrow.png") });
    const results = await ui.evaluate(resultsInPage);
    expect(results).toEqual([
      { starts: "w", visible: true },
      { starts: "r", visible: true },
      { starts: "c", visible: true },
    ]);
    expect(ui.errors()).toEqual([]);
  });
});
