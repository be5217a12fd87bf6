// The window laid out by WebKitGTK, the engine the desktop window ships in, on a project whose
// only assistant is claude: at the window's default size and at its minimum with the sidebar's
// git view and Planejamento open, with the centre at its minimum width, and with the sidebar at
// its own minimum beside it, the shared layout check finds nothing in the centre (Início, with a
// planning going on, without, and with the planned feature in its list; Construir's form; Revisar
// with a file open), in the git view, in Planejamento with a question waiting (the tab's state on
// one line) and with the planning's files, nor in the status bar, whose branch reads whole. A
// window made narrower keeps every open panel at its minimum or more: the side panels give way.
import { describe, expect, it } from "vitest";
import { CENTRE, layoutProblemsByScreenful } from "../e2e/support/centre_layout";
import { gitRepo, writeFiles } from "../e2e/support/git_repo";
import { testId } from "../e2e/support/driver/ui_driver";
import {
  beginPlanning,
  buildNow,
  chooseYes,
  clickCentre,
  openGitView,
  openMode,
  sendAnswer,
  usePreferences,
  waitForBox,
  waitForPlan,
} from "../e2e/support/steps";
import { until } from "../e2e/support/wait";
import { webkitSession } from "./support/webkit_session";

const session = webkitSession();

const PANELS_OPEN = { sidebar: "open", planejamento: "open" };
/** Side panels stored wider than the window allows: the layout gives way down to the centre's minimum. */
const SQUEEZED_SIZES = { sidebar: { size: 420 }, planejamento: { size: 520 } };
/** The sidebar at its minimum and Planejamento taking the rest beside the centre's minimum. */
const NARROWEST_SIZES = { sidebar: { size: 160 }, planejamento: { size: 540 } };
const MODES = ["inicio", "conversar", "construir", "revisar"];

const SCENES = [
  { name: "at 1280×800", tag: "1280", width: 1280, height: 800, modes: {} },
  { name: "at 960×600", tag: "960", width: 960, height: 600, modes: { conversar: { planejamento: { size: 304 } } } },
  { name: "at 960×600 with the centre at its minimum", tag: "min", width: 960, height: 600, modes: Object.fromEntries(MODES.map((mode) => [mode, SQUEEZED_SIZES])) },
  { name: "at 960×600 with the sidebar and the centre at their minimums", tag: "narrowest", width: 960, height: 600, modes: Object.fromEntries(MODES.map((mode) => [mode, NARROWEST_SIZES])) },
] as const;

const STATUS_BAR = '[data-testid="status-bar"]';
const PLANEJAMENTO = '[data-testid="planejamento-panel"]';
const SIDEBAR = '[data-panel][data-layout-panel="sidebar"]';

/** The centre's width in CSS pixels. */
function centreWidthInPage(): number {
  return Math.round(document.querySelector('section[data-layout-panel="center"]')?.getBoundingClientRect().width ?? 0);
}

/** The status bar's branch name when an ellipsis stands for part of it; null when it reads whole. */
function branchCutInPage(): string | null {
  const name = document.querySelector(".statusbar-git-branch-name");
  return name && name.scrollWidth > name.clientWidth ? name.textContent : null;
}

/** The conversation tabs' states that take more than one line. */
function wrappedTabStatesInPage(): string[] {
  return Array.from(document.querySelectorAll<HTMLElement>(".conversation-tab .tab-status"))
    .filter((state) => state.getClientRects().length > 1 || state.getBoundingClientRect().height > 1.5 * parseFloat(getComputedStyle(state).lineHeight))
    .map((state) => state.textContent ?? "");
}

describe("the window laid out by WebKitGTK", () => {
  it.each(SCENES)("$name: the centre, Planejamento and the status bar hold together", async (scene) => {
    const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n", "src/loja.ts": "export const loja = 1;\n" });
    writeFiles(folder, { "README.md": "# loja nova\n", "src/loja.ts": "export const loja = 2;\n" });
    const ui = await session.start(folder, { engines: ["claude"] });
    // The window takes its size first, so the stored layout is read at that size.
    await ui.setSize(scene.width, scene.height);
    await usePreferences(ui, {
      "ui.profile": "desenvolvedor",
      "ui.technicalDetails": true,
      "ui.startMode": "inicio",
      layout: { version: 2, panels: PANELS_OPEN, modes: scene.modes },
    });
    await openGitView(ui);
    await waitForBox(ui, testId("project-base-strip"));
    await until("o centro na sua largura mínima ou mais", async () => ((await ui.evaluate(centreWidthInPage)) >= 200 ? true : undefined), 10_000);
    await waitForBox(ui, { css: `${STATUS_BAR} [data-engine="cursor"]` });

    const problems: string[] = [];
    const check = async (css: string, name: string) => problems.push(...(await layoutProblemsByScreenful(ui, css, `layout-${scene.tag}-${name}`)));
    await check(CENTRE, "inicio");
    await check(SIDEBAR, "git");
    await check(STATUS_BAR, "status");
    expect.soft(await ui.evaluate(branchCutInPage), "o ramo na barra de estado").toBeNull();

    await openMode(ui, "conversar");
    await beginPlanning(ui, "adicionar uma opção de exportar relatórios");
    await waitForBox(ui, testId("ask-form"));
    await check(PLANEJAMENTO, "planejamento-pergunta");
    expect.soft(await ui.evaluate(wrappedTabStatesInPage), "o estado da conversa na sua aba, numa linha").toEqual([]);
    await openMode(ui, "inicio");
    await check(CENTRE, "inicio-conversa");

    await openMode(ui, "conversar");
    await chooseYes(ui);
    await sendAnswer(ui);
    await waitForPlan(ui);
    await waitForBox(ui, { css: ".artifact-list summary" });
    await check(PLANEJAMENTO, "planejamento");
    await openMode(ui, "inicio");
    await waitForBox(ui, { css: '[data-testid="feature-list"] .feature-row' });
    await check(CENTRE, "inicio-funcionalidade");

    await buildNow(ui);
    await waitForBox(ui, testId("run-command"));
    await check(CENTRE, "construir");

    await openMode(ui, "revisar");
    await clickCentre(ui, { css: '[data-testid="review-list"] button[data-path="README.md"]' });
    await waitForBox(ui, { css: '[data-testid="review-diff"] .cm-editor' });
    await check(CENTRE, "revisar");
    expect(problems).toEqual([]);
  });
});

/** The widths of the horizontal panels in CSS pixels, 0 for a panel not drawn. */
function panelWidthsInPage(): Record<string, number> {
  return Object.fromEntries(
    ["sidebar", "center", "planejamento"].map((panel) => [panel, Math.round(document.querySelector(`[data-layout-panel="${panel}"]`)?.getBoundingClientRect().width ?? 0)]),
  );
}

describe("the window made narrower in WebKitGTK", () => {
  it("keeps every open panel at its minimum or more: the sidebar beside Planejamento in Conversar, the centre beside wide side panels in Código", async () => {
    const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
    const ui = await session.start(folder, { engines: ["claude"] });
    await ui.setSize(1280, 800);
    await usePreferences(ui, { "ui.profile": "desenvolvedor", "ui.startMode": "conversar", layout: { version: 2, panels: PANELS_OPEN, modes: { codigo: SQUEEZED_SIZES } } });
    await openGitView(ui);
    /** Narrows the window and answers the open panels left narrower than their minimum, with their widths. */
    const narrowed = async (least: Record<string, number>, name: string) => {
      await ui.setSize(960, 600);
      const squeezed = async () => {
        const widths = await ui.evaluate(panelWidthsInPage);
        return Object.keys(least).filter((panel) => widths[panel] < least[panel]).map((panel) => `${name}: ${panel} ${widths[panel]}`);
      };
      await until(`${name}: os painéis abertos na sua largura mínima ou mais`, async () => ((await squeezed()).length === 0 ? true : undefined), 10_000).catch(() => undefined);
      await ui.screenshot(`narrowed-${name}`);
      return squeezed();
    };
    await until("o Git ao lado do Planejamento", async () => ((await ui.evaluate(panelWidthsInPage)).sidebar >= 160 ? true : undefined), 10_000);
    const squeezed = await narrowed({ sidebar: 160, planejamento: 200 }, "conversar");

    await ui.setSize(1280, 800);
    await openMode(ui, "codigo");
    await until("o centro do Código aberto", async () => ((await ui.evaluate(panelWidthsInPage)).center >= 200 ? true : undefined), 10_000);
    squeezed.push(...(await narrowed({ sidebar: 160, center: 200, planejamento: 200 }, "codigo")));
    expect(squeezed).toEqual([]);
  });
});
