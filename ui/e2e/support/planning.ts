// Steps the browser tests share to drive Conversar's composer: a button clicked once it may be
// used, a planning started, and its question answered "Sim".
import type { Page } from "playwright-core";
import { WAIT_MS } from "./wait";

/** Clicks a button once the engines are known and it may be used. */
export async function clickWhenUsable(page: Page, testId: string): Promise<void> {
  await page.waitForFunction(
    (id) => {
      const button = document.querySelector(`[data-testid="${id}"]`);
      return !!button && button.getAttribute("aria-disabled") !== "true" && !(button as HTMLButtonElement).disabled;
    },
    testId,
    { timeout: WAIT_MS },
  );
  await page.getByTestId(testId).click();
}

/** Starts a planning of the description from the composer of an open Conversar. */
export async function beginPlanning(page: Page, description = "login com e-mail e senha"): Promise<void> {
  await page.getByTestId("composer-intent").selectOption("planning");
  await page.getByTestId("planning-description").fill(description);
  await clickWhenUsable(page, "planning-run");
}

/** Answers the planning's question "Sim" and sends it. */
export async function answerYes(page: Page): Promise<void> {
  const form = page.getByTestId("ask-form");
  await form.getByLabel("Sim").check({ timeout: WAIT_MS });
  await form.getByRole("button", { name: "Enviar" }).click();
}
