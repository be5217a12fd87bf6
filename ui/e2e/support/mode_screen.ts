// Opening a mode in the Chromium tests: a click on its button, then its screen's title.
import { expect } from "vitest";
import type { Page } from "playwright-core";

/** Opens the mode named `mode` and waits until its screen shows. */
export async function goTo(page: Page, mode: string): Promise<void> {
  await page.getByTestId("mode-switch").getByRole("button", { name: mode }).click();
  await expect.poll(() => page.getByTestId("mode-screen-title").textContent()).toBe(mode);
}
