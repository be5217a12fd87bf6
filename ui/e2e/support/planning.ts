// Steps the Chromium tests share to drive Conversar's composer, over the steps both engines take:
// a button clicked once it may be used, a planning started, and its question answered "Sim".
import type { Page } from "playwright-core";
import { playwrightDriver } from "./driver/playwright_driver";
import * as steps from "./steps";

/** Clicks a button at its centre once the engines are known and it may be used. */
export const clickWhenUsable = (page: Page, testId: string) => steps.clickWhenUsable(playwrightDriver(page), `[data-testid="${testId}"]`);

/** Starts a planning of the description from the composer of an open Conversar. */
export const beginPlanning = (page: Page, description?: string) => steps.beginPlanning(playwrightDriver(page), description);

/** Answers the planning's question "Sim" and sends it. */
export async function answerYes(page: Page): Promise<void> {
  const ui = playwrightDriver(page);
  await steps.chooseYes(ui);
  await steps.sendAnswer(ui);
}
