// The window laid out by WebKitGTK, the engine the desktop window ships in, on a project whose
// only assistant is claude: at the window's default size and at its minimum with the sidebar's
// git view and Planejamento open, with the centre at its minimum width, with the sidebar at its
// own minimum beside it, and with the sidebar and Planejamento both at their minimums, the shared
// layout check finds nothing in the centre (Início, with a planning going on, without, and with
// the planned feature in its list; Construir's form; Revisar with a file open), in the git view,
// in Planejamento before its first conversation, with a question waiting (the tab's state on one
// line) and with the planning's files, nor in the status bar, whose branch reads whole. Início's
// buttons keep their labels on one line; Planejamento draws no empty log box before a
// conversation, keeps the reason of its start button on one line, and shows the planning's files
// in view once the plan is written. A window made narrower keeps every open panel at its
// minimum or more: the side panels give way.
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
/** Both side panels at their minimums, the centre taking the rest. */
const SIDES_AT_MINIMUM = { sidebar: { size: 160 }, planejamento: { size: 200 } };
const MODES = ["inicio", "conversar", "construir", "revisar"];

const SCENES = [
  { name: "at 1280×800", tag: "1280", width: 1280, height: 800, modes: {}, planejamentoIn: "conversar" },
  { name: "at 960×600", tag: "960", width: 960, height: 600, modes: { conversar: { planejamento: { size: 304 } } }, planejamentoIn: "conversar" },
  { name: "at 960×600 with the centre at its minimum", tag: "min", width: 960, height: 600, modes: Object.fromEntries(MODES.map((mode) => [mode, SQUEEZED_SIZES])), planejamentoIn: "conversar" },
  { name: "at 960×600 with the sidebar and the centre at their minimums", tag: "narrowest", width: 960, height: 600, modes: Object.fromEntries(MODES.map((mode) => [mode, NARROWEST_SIZES])), planejamentoIn: "conversar" },
  // Conversar gives Planejamento the window's middle until the planning's documents open beside it:
  // the planning starts in Início, where Planejamento is the side panel it is elsewhere.
  { name: "at 960×600 with the sidebar and Planejamento at their minimums", tag: "sides", width: 960, height: 600, modes: Object.fromEntries(MODES.map((mode) => [mode, SIDES_AT_MINIMUM])), planejamentoIn: "inicio" },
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

/** The labels of the centre's buttons that take more than one line. */
function wrappedButtonLabelsInPage(): string[] {
  return Array.from(document.querySelectorAll<HTMLElement>('section[data-layout-panel="center"] .btn'))
    .filter((button) => {
      const range = document.createRange();
      range.selectNodeContents(button);
      return new Set(Array.from(range.getClientRects(), (rect) => Math.round(rect.top))).size > 1;
    })
    .map((button) => button.textContent ?? "");
}

/** The empty conversation log when it draws a box (a border or a background); null when it draws none. */
function emptyLogBoxInPage(): string | null {
  const log = document.querySelector<HTMLElement>('[data-testid="planejamento-panel"] [role="log"]');
  if (!log || log.querySelector(".session-log-row") || log.getBoundingClientRect().height < 2) return null;
  const style = getComputedStyle(log);
  const border = style.borderTopStyle !== "none" && parseFloat(style.borderTopWidth) > 0 && style.borderTopColor !== "rgba(0, 0, 0, 0)";
  const background = style.backgroundColor !== "rgba(0, 0, 0, 0)" && style.backgroundColor !== "transparent";
  return border || background ? `borda ${style.borderTopColor}, fundo ${style.backgroundColor}` : null;
}

/** The lines the start composer's reason takes (0 when it shows none). */
function reasonLinesInPage(): number {
  const reason = document.querySelector<HTMLElement>('[data-testid="composer-start-reason"]');
  if (!reason) return 0;
  return Math.round(reason.getBoundingClientRect().height / parseFloat(getComputedStyle(reason).lineHeight));
}

/** Where the planning's files sit against Planejamento: "" when in view. */
function artifactsOutOfViewInPage(): string {
  const summary = document.querySelector(".artifact-list summary");
  const panel = document.querySelector('[data-testid="planejamento-panel"]');
  if (!summary || !panel) return "sem a lista de arquivos";
  const shown = summary.getBoundingClientRect();
  const room = panel.getBoundingClientRect();
  return shown.top >= room.top - 1 && shown.bottom <= room.bottom + 1 ? "" : `lista em ${Math.round(shown.top)}–${Math.round(shown.bottom)}, painel em ${Math.round(room.top)}–${Math.round(room.bottom)}`;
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
    expect.soft(await ui.evaluate(wrappedButtonLabelsInPage), "os rótulos dos botões do Início, numa linha").toEqual([]);
    await check(SIDEBAR, "git");
    await check(STATUS_BAR, "status");
    expect.soft(await ui.evaluate(branchCutInPage), "o ramo na barra de estado").toBeNull();

    await openMode(ui, scene.planejamentoIn);
    await waitForBox(ui, testId("composer-start-reason"));
    await check(PLANEJAMENTO, "planejamento-inicio");
    expect.soft(await ui.evaluate(emptyLogBoxInPage), "a caixa do registro antes da conversa").toBeNull();
    expect.soft(await ui.evaluate(reasonLinesInPage), "as linhas do motivo do botão de começar").toBe(1);
    await beginPlanning(ui, "adicionar uma opção de exportar relatórios");
    await waitForBox(ui, testId("ask-form"));
    await check(PLANEJAMENTO, "planejamento-pergunta");
    expect.soft(await ui.evaluate(wrappedTabStatesInPage), "o estado da conversa na sua aba, numa linha").toEqual([]);
    await openMode(ui, "inicio");
    await check(CENTRE, "inicio-conversa");
    expect.soft(await ui.evaluate(wrappedButtonLabelsInPage), "os rótulos dos botões do Início, numa linha").toEqual([]);

    await openMode(ui, "conversar");
    await chooseYes(ui);
    await sendAnswer(ui);
    await waitForPlan(ui);
    await waitForBox(ui, { css: ".artifact-list summary" });
    expect.soft(await ui.evaluate(artifactsOutOfViewInPage), "a lista de arquivos à vista").toBe("");
    await check(PLANEJAMENTO, "planejamento");
    await openMode(ui, "inicio");
    await waitForBox(ui, { css: '[data-testid="feature-list"] .feature-row' });
    await check(CENTRE, "inicio-funcionalidade");
    expect.soft(await ui.evaluate(wrappedButtonLabelsInPage), "os rótulos dos botões do Início, numa linha").toEqual([]);

    // A log as short as a side panel at its minimum leaves it keeps to its end: the plan's build is
    // reached from Início's list of features there.
    if (scene.planejamentoIn === "inicio") await clickCentre(ui, { css: '[data-testid="feature-list"] .feature-row .btn-primary' });
    else await buildNow(ui);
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
