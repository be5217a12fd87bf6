// The model of a conversation in Planejamento, with the panel at its default width beside the git
// view: the composer's model chooser shows a readable piece of its choice, taking a line of its
// own before it would show less, with the whole choice in its tooltip; the conversation header
// names the model, or the assistant's default while the assistant was left to its own.
import { describe, expect, it } from "vitest";
import { gitRepo } from "./support/git_repo";
import { playwrightDriver } from "./support/driver/playwright_driver";
import { shownTextInPage, textInPage } from "./support/driver/page_functions";
import { e2eSession } from "./support/session";
import { beginPlanning, chooseYes, openGitView, sendAnswer, waitForBox, waitForPlan, waitForText, WINDOW_SIZES } from "./support/steps";
import { testId } from "./support/driver/ui_driver";
import { until } from "./support/wait";

const session = e2eSession();

/** Characters of a choice that make a readable piece of it ("Padrão" of "Padrão da engine"). */
const READABLE = 6;
const CHOOSER = '[data-testid="planejamento-model-select"] .model-select-value';
const HEADER_MODEL = '[data-testid="conversation-header"] dd:nth-of-type(3)';

/** Código with the git view open, at the size; only claude installed, so the other engines' options name their problem. */
async function openCodigo(size: { width: number; height: number }) {
  const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
  const { host, browser } = await session.start(folder, { env: { PATH: `${session.fakeEngines(["claude"])}:${process.env.PATH ?? ""}` } });
  for (const [key, value] of [["ui.profile", "desenvolvedor"], ["ui.startMode", "codigo"]]) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  const { page, errors } = await browser.open(host.pageUrl());
  const ui = playwrightDriver(page, { host, errors });
  await ui.setSize(size.width, size.height);
  await openGitView(ui);
  return { page, ui, errors };
}

describe.each(WINDOW_SIZES)("Planejamento at $width×$height", (size) => {
  it("the model chooser shows a readable piece of its choice and the whole of it in its tooltip", async () => {
    const { page, ui, errors } = await openCodigo(size);
    // Once the check is over, the missing engines' options name their problem: the engine box is at its widest.
    await until("o codex verificado", async () => {
      const option = await ui.evaluate(textInPage, '[data-testid="planejamento-engine-selector"] option[value="codex"]');
      return option?.startsWith("codex — ") && !option.includes("verificando") ? true : undefined;
    });
    const chooser = await waitForBox(ui, { css: CHOOSER });
    const row = await waitForBox(ui, testId("composer-controls"));
    await page.screenshot({ path: session.screenshot(`composer-model-${size.width}.png`) });

    const shown = await ui.evaluate(shownTextInPage, CHOOSER);
    expect(shown?.text).toBe("Padrão da engine");
    expect(shown?.shown, JSON.stringify(shown)).toBeGreaterThanOrEqual(READABLE);
    expect(shown?.tooltip).toBe("Padrão da engine");
    expect(chooser.left + chooser.width).toBeLessThanOrEqual(row.left + row.width);
    expect(errors).toEqual([]);
  });

  it("the conversation header names the model, the assistant's default while none was named", async () => {
    const { page, ui, errors } = await openCodigo(size);
    await beginPlanning(ui);
    await waitForBox(ui, testId("ask-form"));
    await waitForText(ui, HEADER_MODEL, "padrão do assistente");

    await chooseYes(ui);
    await sendAnswer(ui);
    await waitForPlan(ui);
    // The result names the model the assistant answered with, as the conversation's record does.
    await waitForText(ui, HEADER_MODEL, "sim-default");
    await page.screenshot({ path: session.screenshot(`composer-header-model-${size.width}.png`) });
    expect(errors).toEqual([]);
  });
});
