// The model of a conversation in Planejamento, with the panel at its default width beside the git
// view: the composer's model chooser shows a readable piece of its choice, taking a line of its
// own before it would show less, with the whole choice in its tooltip; the conversation header
// names the model, or the assistant's default while the assistant was left to its own.
import { describe, expect, it } from "vitest";
import { openCodigo } from "./support/codigo_window";
import { shownTextInPage, textInPage } from "./support/driver/page_functions";
import { e2eSession } from "./support/session";
import { beginPlanning, chooseYes, sendAnswer, waitForBox, waitForPlan, waitForText, WINDOW_SIZES } from "./support/steps";
import { testId } from "./support/driver/ui_driver";
import { until } from "./support/wait";

const session = e2eSession();

/** Characters of a choice that make a readable piece of it ("Padrão" of "Padrão da engine"). */
const READABLE = 6;
const CHOOSER = '[data-testid="planejamento-model-select"] .model-select-value';
const HEADER_MODEL = '[data-testid="conversation-header"] dd:nth-of-type(3)';

describe.each(WINDOW_SIZES)("Planejamento at $width×$height", (size) => {
  it("the model chooser shows a readable piece of its choice and the whole of it in its tooltip", async () => {
    const { page, ui, errors } = await openCodigo(session, size);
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
    const { page, ui, errors } = await openCodigo(session, size);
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
