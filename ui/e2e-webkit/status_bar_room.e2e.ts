// The status bar in the desktop window (WebKitGTK) on a long branch that has no upstream, with the
// git view and Planejamento open: at 960×600, in plain words and in technical ones, nothing in the
// bar is drawn over anything else ("Publicar branch" beside the run's text, never over it) and a
// branch name cut for room ends in "…" with the whole name in its tooltip; at 1280×800, where the
// bar has room to spare, the branch reads whole.
import { describe, expect, it } from "vitest";
import { layoutProblemsByScreenful } from "../e2e/support/centre_layout";
import { git, gitRepo } from "../e2e/support/git_repo";
import { testId } from "../e2e/support/driver/ui_driver";
import { openGitView, usePreferences, waitForBox } from "../e2e/support/steps";
import { webkitSession } from "./support/webkit_session";

const session = webkitSession();

const BRANCH = "feature/exportar-csv-com-cabecalho-e-rodape-configuraveis";
const STATUS_BAR = '[data-testid="status-bar"]';

const SCENES = [
  { name: "at 960×600 in plain words", tag: "960-guiado", width: 960, height: 600, technical: false, whole: false },
  { name: "at 960×600 in technical words", tag: "960-tecnico", width: 960, height: 600, technical: true, whole: false },
  { name: "at 1280×800 in plain words", tag: "1280-guiado", width: 1280, height: 800, technical: false, whole: true },
] as const;

/** The branch as the bar shows it: its text, whether an ellipsis stands for part of it, and its tooltip. */
function branchInPage() {
  const name = document.querySelector<HTMLElement>(".statusbar-git-branch-name");
  const button = document.querySelector<HTMLElement>('[data-testid="git-status-branch"]');
  if (!name || !button) return null;
  return { text: name.textContent, cut: name.scrollWidth > name.clientWidth, ellipsis: getComputedStyle(name).textOverflow, tooltip: button.title };
}

/** The status bar's items drawn over one another, as "a × b". */
function overlapsInPage(css: string) {
  const bar = document.querySelector(css)!;
  const items = Array.from(bar.querySelectorAll<HTMLElement>("button, [data-testid='status-run'], .statusbar-engines li"))
    .filter((item) => item.getBoundingClientRect().width > 0 && !item.closest('[aria-hidden="true"]'));
  const label = (item: HTMLElement) => item.getAttribute("aria-label") ?? item.textContent?.trim() ?? item.className;
  const overlaps: string[] = [];
  items.forEach((item, index) => {
    const box = item.getBoundingClientRect();
    for (const other of items.slice(index + 1)) {
      if (item.contains(other) || other.contains(item)) continue;
      const next = other.getBoundingClientRect();
      if (box.left < next.right - 0.5 && next.left < box.right - 0.5) overlaps.push(`${label(item)} × ${label(other)}`);
    }
    if (box.right > window.innerWidth + 0.5) overlaps.push(`${label(item)} ↦ fora da janela`);
  });
  return overlaps;
}

describe("the status bar on a long branch without upstream", () => {
  it.each(SCENES)("$name: nothing is drawn over anything else and the branch takes the room that is free", async (scene) => {
    const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
    git(folder, "checkout", "-q", "-b", BRANCH);
    const ui = await session.start(folder, { engines: ["claude"] });
    await ui.setSize(scene.width, scene.height);
    await usePreferences(ui, {
      "ui.profile": scene.technical ? "desenvolvedor" : "guiado",
      "ui.technicalDetails": scene.technical,
      "ui.startMode": "inicio",
      layout: { version: 2, panels: { sidebar: "open", planejamento: "open" }, modes: {} },
    });
    await openGitView(ui);
    await waitForBox(ui, { css: `${STATUS_BAR} .statusbar-git-button`, name: "Publicar branch" });
    await waitForBox(ui, testId("status-run"));

    expect(await layoutProblemsByScreenful(ui, STATUS_BAR, `status-bar-${scene.tag}`)).toEqual([]);
    expect(await ui.evaluate(overlapsInPage, STATUS_BAR)).toEqual([]);
    const branch = await ui.evaluate(branchInPage);
    expect(branch).toMatchObject({ text: BRANCH, ellipsis: "ellipsis" });
    expect(branch?.tooltip).toContain(BRANCH);
    if (scene.whole) expect(branch?.cut, "o ramo inteiro onde a barra tem espaço").toBe(false);
  });
});
