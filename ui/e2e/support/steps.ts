// The steps the browser tests take in both engines, written once over the UiDriver: Chromium runs
// them against the test host, WebKitGTK in the desktop window. Clicks are pointer clicks at the
// point a person aims at (a control's centre, a row's right end), so that whatever the engine
// draws over the page there takes them as it would take a person's.
import { git } from "./git_repo";
import { boxesInPage, selectInPage, settledBoxInPage, scrollsInPage, textInPage, usableInPage } from "./driver/page_functions";
import { centre, testId, type Box, type Target, type UiDriver } from "./driver/ui_driver";
import { until, WAIT_MS } from "./wait";

export const WINDOW_SIZES = [
  { width: 1280, height: 800 },
  { width: 960, height: 600 },
] as const;

/** The target's box once it is shown with a size (with `reveal`, scrolled into view). */
export function waitForBox(ui: UiDriver, target: Target, limitMs = WAIT_MS, reveal = false): Promise<Box> {
  return until(`${target.css}${target.name ? ` "${target.name}"` : ""}`, async () => {
    const box = await ui.box(target, reveal);
    return box && box.width > 0 && box.height > 0 ? box : undefined;
  }, limitMs);
}

/** A pointer click at the centre of the target, once it is shown and scrolled into view. */
export async function clickCentre(ui: UiDriver, target: Target): Promise<void> {
  const { x, y } = centre(await waitForBox(ui, target, WAIT_MS, true));
  await ui.clickAt(x, y);
}

/** Waits until the first element matching `css` may be used, then clicks its centre. */
export async function clickWhenUsable(ui: UiDriver, css: string): Promise<void> {
  await until(`${css} utilizável`, async () => ((await ui.evaluate(usableInPage, css)) ? true : undefined));
  await clickCentre(ui, { css });
}

/** The box of `css` once it has stayed still for a few frames. */
export async function settledBox(ui: UiDriver, css: string): Promise<Box> {
  const box = await ui.evaluate(settledBoxInPage, css);
  if (!box) throw new Error(`${css} não está na página`);
  return box;
}

/** Waits until the text of `css` is `text`. */
export function waitForText(ui: UiDriver, css: string, text: string, limitMs = WAIT_MS): Promise<true> {
  return until(`"${text}" em ${css}`, async () => ((await ui.evaluate(textInPage, css)) === text ? true : undefined), limitMs);
}

/** Sets preferences, then loads the page again so that it starts with them. */
export async function usePreferences(ui: UiDriver, prefs: Record<string, unknown>): Promise<void> {
  for (const [key, value] of Object.entries(prefs)) await ui.call("prefs_set", { key, value });
  await ui.reload();
}

const modeButton = (mode: string) => `[data-testid="mode-switch"] [data-mode="${mode}"]`;

/** Opens a mode with a click on its button once it may be used; answers once it is the active one. */
export async function openMode(ui: UiDriver, mode: string): Promise<void> {
  await clickWhenUsable(ui, modeButton(mode));
  await waitForBox(ui, { css: `${modeButton(mode)}[data-active]` });
}

/** The boxes of the five mode buttons. */
export const modeButtonBoxes = (ui: UiDriver) => ui.evaluate(boxesInPage, '[data-testid="mode-switch"] button');

/**
 * The boxes of the five mode buttons once the top bar has its project and branch and the boxes
 * have stayed the same for half a second: what a later measure is compared with.
 */
export async function steadyModeButtonBoxes(ui: UiDriver): Promise<Awaited<ReturnType<typeof modeButtonBoxes>>> {
  await waitForBox(ui, testId("topbar-branch"));
  let last = JSON.stringify(await modeButtonBoxes(ui));
  return until("os botões de modo parados", async () => {
    await new Promise((resolve) => setTimeout(resolve, 500));
    const now = await modeButtonBoxes(ui);
    if (JSON.stringify(now) === last) return now;
    last = JSON.stringify(now);
    return undefined;
  }, 10_000);
}

/** The boxes of the status bar's items other than the build's own and the spacer between them. */
export const statusBarBoxes = (ui: UiDriver) =>
  ui.evaluate(boxesInPage, '[data-testid="status-bar"] > :not([data-testid="status-run"]):not([data-statusbar="spacer"])');

/** Starts a planning of `description` from the composer of the open Conversar. */
export async function beginPlanning(ui: UiDriver, description = "login com e-mail e senha"): Promise<void> {
  await waitForBox(ui, testId("composer-intent"));
  if (!(await ui.evaluate(selectInPage, '[data-testid="composer-intent"]', "planning"))) throw new Error("a intenção de planejar não foi escolhida");
  await clickCentre(ui, testId("planning-description"));
  await ui.type(description);
  await clickWhenUsable(ui, '[data-testid="planning-run"]');
}

export const QUESTION_SEND = '[data-testid="ask-form"] button[type="submit"]';

/**
 * Chooses "Sim" in the planning's question with a click on it; answers the box of the question's
 * "Enviar" before and after the choice.
 */
export async function chooseYes(ui: UiDriver): Promise<{ before: Box; after: Box }> {
  const yes = { css: '[data-testid="ask-form"] input', name: "Sim" };
  // Scrolled to first, as a person does: what the scrolling moves is not the choice's doing.
  await waitForBox(ui, yes, WAIT_MS, true);
  const before = await settledBox(ui, QUESTION_SEND);
  await clickCentre(ui, yes);
  await until("Sim escolhido", async () => ((await ui.evaluate(usableInPage, QUESTION_SEND)) ? true : undefined));
  return { before, after: await settledBox(ui, QUESTION_SEND) };
}

/** Sends the question's chosen answer with a click on its "Enviar". */
export const sendAnswer = (ui: UiDriver) => clickWhenUsable(ui, QUESTION_SEND);

/** Waits until the planning has written its plan and ended. */
export async function waitForPlan(ui: UiDriver): Promise<void> {
  await waitForBox(ui, { css: '[data-testid="plan-ready-card"] :is(ul, ol, [role="list"])', name: "Fases do plano" });
  await waitForBox(ui, { css: '[data-testid="planejamento-session-status"]:is([data-status="done"], [data-status="idle"])' });
}

/** Clicks the plan's "Construir agora" at its centre: Construir opens. */
export async function buildNow(ui: UiDriver): Promise<void> {
  await clickCentre(ui, testId("plan-ready-build"));
  await waitForText(ui, '[data-testid="mode-screen-title"]', "Construir");
}

/** Opens the sidebar's git view. */
export async function openGitView(ui: UiDriver): Promise<void> {
  await clickCentre(ui, { css: '[data-testid="activity-bar"] [data-view="git"]' });
  await waitForBox(ui, testId("git-tab"));
}

const STAGE_ALL = { css: '[data-testid="git-section-changes"] button', name: "Preparar tudo" };

/**
 * Clicks "Preparar tudo" at its centre in the open git view, whose content scrolls; answers once
 * git holds `paths` staged (sorted), or fails when it never does.
 */
export async function stageAllAtCentre(ui: UiDriver, folder: string, paths: string[]): Promise<void> {
  const button = `${STAGE_ALL.css}[aria-label="${STAGE_ALL.name}"]`;
  await until("as alterações no git", async () => ((await ui.evaluate(usableInPage, button)) ? true : undefined));
  if (!(await until("a vista do git rolando", async () => ((await ui.evaluate(scrollsInPage, button)) ? true : undefined), 10_000).catch(() => false))) throw new Error("a vista do git não rola: o teste não mostraria nada");
  await clickCentre(ui, STAGE_ALL);
  const expected = [...paths].sort().join("\n");
  await until("os arquivos preparados no git", () => (git(folder, "diff", "--cached", "--name-only").trim() === expected ? true : undefined), 10_000);
}

/** Clicks a file-tree row a few pixels inside its right edge; answers once the file is open in a tab. */
export async function openFileAtRowEnd(ui: UiDriver, path: string): Promise<void> {
  const row = `[data-files-tab] button[data-path="${path}"]`;
  const box = await waitForBox(ui, { css: row });
  if (!(await ui.evaluate(scrollsInPage, row))) throw new Error("a árvore não rola: o teste não mostraria nada");
  await ui.clickAt(box.left + box.width - 4, box.top + box.height / 2);
  await waitForBox(ui, { css: `[data-tab-id="file:${path}"]` }, 10_000);
}
