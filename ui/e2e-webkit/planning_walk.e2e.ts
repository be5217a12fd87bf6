// A planning conversation walked in the desktop window (WebKitGTK) at the window's default size
// and at its minimum: the mode buttons stay put when Conversar's dot appears, the question's
// "Enviar" stays put when "Sim" is chosen, "Construir agora" takes a click at its centre, and the
// status bar's items stay put when the build's progress appears.
import { describe, expect, it } from "vitest";
import { gitRepo } from "../e2e/support/git_repo";
import {
  beginPlanning,
  buildNow,
  chooseYes,
  clickWhenUsable,
  modeButtonBoxes,
  steadyModeButtonBoxes,
  openMode,
  sendAnswer,
  statusBarBoxes,
  usePreferences,
  waitForBox,
  waitForPlan,
  waitForText,
  WINDOW_SIZES,
} from "../e2e/support/steps";
import { testId } from "../e2e/support/driver/ui_driver";
import { webkitSession } from "./support/webkit_session";

const session = webkitSession();

describe("a planning walked in the desktop window", () => {
  it.each(WINDOW_SIZES)("at $width×$height keeps its controls in place and reaches Construir", async ({ width, height }) => {
    const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
    const ui = await session.start(folder);
    await usePreferences(ui, { "ui.profile": "guiado", "ui.startMode": "inicio" });
    await ui.setSize(width, height);
    const modes = await steadyModeButtonBoxes(ui);

    await openMode(ui, "conversar");
    await beginPlanning(ui);
    await waitForBox(ui, testId("ask-form"));
    await waitForBox(ui, testId("mode-dot-conversar"));
    await ui.screenshot(`planning-question-${width}`);
    expect.soft(await modeButtonBoxes(ui), "os botões de modo com o ponto de Conversar").toEqual(modes);

    const send = await chooseYes(ui);
    await ui.screenshot(`planning-yes-${width}`);
    expect.soft(send.after, "o Enviar da pergunta depois de escolher Sim").toEqual(send.before);

    await sendAnswer(ui);
    await waitForPlan(ui);
    await buildNow(ui);
    await ui.screenshot(`planning-construir-${width}`);

    // Phase 1 lasts long enough to measure the bar while it shows.
    await ui.call("core_request", { payload: { type: "sim.mode", delayMs: 5_000 } });
    const status = await statusBarBoxes(ui);
    await clickWhenUsable(ui, '[data-testid="run-submit"]');
    await waitForText(ui, '[data-testid="status-run"]', "Construindo · fase 1 · tentativa 1/3");
    await ui.screenshot(`planning-building-${width}`);
    expect.soft(await statusBarBoxes(ui), "a barra de estado com a construção em andamento").toEqual(status);
  });
});
