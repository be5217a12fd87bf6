// Planejamento and Construir in the desktop window (WebKitGTK) with the sidebar and Planejamento
// open at their minimums, at the window's default size and at its minimum. A build refused before
// it starts (a new project's form proposes the project's phases document, which does not exist
// yet) says why in view, beside "Começar a construir". After a planning, the box of its files
// stays in view in Planejamento without covering the planning's steps or the tab row.
import { describe, expect, it } from "vitest";
import { gitRepo } from "../e2e/support/git_repo";
import { testId } from "../e2e/support/driver/ui_driver";
import {
  beginPlanning,
  chooseYes,
  clickWhenUsable,
  openMode,
  sendAnswer,
  usePreferences,
  waitForBox,
  waitForPlan,
  WINDOW_SIZES,
} from "../e2e/support/steps";
import { webkitSession } from "./support/webkit_session";

const session = webkitSession();

const SIDES_AT_MINIMUM = { sidebar: { size: 160 }, planejamento: { size: 200 } };
const MODES = ["inicio", "conversar", "construir", "revisar"];

/**
 * Where the refusal sits: "" when it is inside the window and the centre's visible part, beside
 * the start button (level with it, or in the line just above or below it), else what is wrong.
 */
function refusalPlaceInPage(): string {
  const BESIDE_PX = 24;
  const refusal = document.querySelector('[data-testid="run-blocked"]')?.getBoundingClientRect();
  const button = document.querySelector('[data-testid="run-submit"]')?.getBoundingClientRect();
  const region = document.querySelector("[data-mode-screen]")?.getBoundingClientRect();
  if (!refusal || !button || !region) return "sem o motivo, o botão ou o centro";
  const span = (box: DOMRect) => `${Math.round(box.top)}–${Math.round(box.bottom)}`;
  const room = { top: Math.max(region.top, 0), bottom: Math.min(region.bottom, window.innerHeight) };
  if (refusal.top < room.top - 1 || refusal.bottom > room.bottom + 1) return `motivo em ${span(refusal)}, à vista ${Math.round(room.top)}–${Math.round(room.bottom)}`;
  const gap = Math.max(refusal.top - button.bottom, button.top - refusal.bottom, 0);
  if (gap > BESIDE_PX) return `motivo em ${span(refusal)}, botão em ${span(button)}`;
  return "";
}

/**
 * What the box of the planning's files covers: the steps and the tab row whose visible part (in
 * Planejamento's top area, which clips what it scrolls) lies under the box.
 */
function coveredByArtifactsInPage(): string[] {
  const list = document.querySelector(".artifact-list");
  const head = document.querySelector(".conversation-head");
  if (!list || !head) return ["sem a lista de arquivos"];
  const box = list.getBoundingClientRect();
  const room = head.getBoundingClientRect();
  const covered: string[] = [];
  for (const element of document.querySelectorAll<HTMLElement>('.planning-pipeline li, [data-testid="conversation-tabs"]')) {
    const rect = element.getBoundingClientRect();
    const top = Math.max(rect.top, room.top);
    const bottom = Math.min(rect.bottom, room.bottom);
    if (bottom - top < 1 || rect.width < 1) continue;
    const across = Math.min(rect.right, box.right) - Math.max(rect.left, box.left);
    const down = Math.min(bottom, box.bottom) - Math.max(top, box.top);
    if (across > 0.5 && down > 0.5) covered.push(`${element.dataset.step ?? element.dataset.testid} em ${Math.round(top)}–${Math.round(bottom)}`);
  }
  return covered;
}

/** Where the box of the planning's files sits against Planejamento: "" when whole in view. */
function artifactsOutOfViewInPage(): string {
  const summary = document.querySelector(".artifact-list summary")?.getBoundingClientRect();
  const panel = document.querySelector('[data-testid="planejamento-panel"]')?.getBoundingClientRect();
  if (!summary || !panel) return "sem a lista de arquivos";
  return summary.top >= panel.top - 1 && summary.bottom <= panel.bottom + 1 ? "" : `lista em ${Math.round(summary.top)}–${Math.round(summary.bottom)}, painel em ${Math.round(panel.top)}–${Math.round(panel.bottom)}`;
}

describe("Planejamento and Construir with the side panels at their minimums", () => {
  it.each(WINDOW_SIZES)("at $width×$height: a refused build says why beside its button; the planning's files cover nothing", async ({ width, height }) => {
    const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
    const ui = await session.start(folder);
    await ui.setSize(width, height);
    await usePreferences(ui, {
      "ui.profile": "guiado",
      "ui.startMode": "inicio",
      layout: { version: 2, panels: { sidebar: "open", planejamento: "open" }, modes: Object.fromEntries(MODES.map((mode) => [mode, SIDES_AT_MINIMUM])) },
    });

    await openMode(ui, "construir");
    // The form settles once it knows the project has no phases document yet.
    await waitForBox(ui, testId("build-targets-empty"));
    await clickWhenUsable(ui, '[data-testid="run-submit"]');
    await waitForBox(ui, testId("run-blocked"));
    await ui.screenshot(`narrow-refused-${width}`);
    expect.soft(await ui.evaluate(refusalPlaceInPage), "o motivo da recusa à vista, ao lado do botão").toBe("");

    // Planned from Início, where Planejamento is a side panel at its minimum; answered in Conversar.
    await openMode(ui, "inicio");
    await beginPlanning(ui, "adicionar uma opção de exportar relatórios");
    await waitForBox(ui, testId("ask-form"));
    await openMode(ui, "conversar");
    await chooseYes(ui);
    await sendAnswer(ui);
    await waitForPlan(ui);
    for (const mode of ["conversar", "inicio"]) {
      await openMode(ui, mode);
      await waitForBox(ui, { css: ".artifact-list summary" });
      await ui.screenshot(`narrow-artifacts-${mode}-${width}`);
      expect.soft(await ui.evaluate(artifactsOutOfViewInPage), `a lista de arquivos à vista em ${mode}`).toBe("");
      expect.soft(await ui.evaluate(coveredByArtifactsInPage), `o que a lista de arquivos cobre em ${mode}`).toEqual([]);
    }
  });
});
