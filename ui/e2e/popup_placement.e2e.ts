// Lists and menus open where they fit: the model chooser at the bottom of Planejamento's composer
// opens above its button with every option in the window, and the chooser keeps showing the model
// it holds while the conversation it started runs with it; the status bar's branch list, the git
// view's "Branch" menu and the palette stay inside the window at both window sizes.
import { describe, expect, it } from "vitest";
import { openCodigo } from "./support/codigo_window";
import { boxesInPage, textInPage, viewportInPage } from "./support/driver/page_functions";
import { e2eSession } from "./support/session";
import { beginPlanning, clickCentre, waitForBox, waitForText, WINDOW_SIZES } from "./support/steps";
import { testId, type Box, type UiDriver } from "./support/driver/ui_driver";
import { until } from "./support/wait";

const session = e2eSession();

const CHOOSER = '[data-testid="planejamento-model-select"] .model-select-button';
const CHOOSER_VALUE = '[data-testid="planejamento-model-select"] .model-select-value';
const POPUP = '[data-testid="planejamento-model-select"] .model-select-popup';

/** The boxes of every element matching `css`. */
async function boxesOf(ui: UiDriver, css: string): Promise<Box[]> {
  const found = await ui.evaluate(boxesInPage, css);
  return found.map(({ box: [left, top, width, height] }) => ({ left, top, width, height }));
}

/** Fails unless every box lies inside the window. */
async function expectInsideWindow(ui: UiDriver, what: string, boxes: Box[]): Promise<void> {
  const window = await ui.evaluate(viewportInPage);
  expect(boxes.length, what).toBeGreaterThan(0);
  for (const box of boxes) {
    const inside = box.left >= 0 && box.top >= 0 && box.left + box.width <= window.width && box.top + box.height <= window.height;
    expect(inside, `${what}: ${JSON.stringify(box)} numa janela ${window.width}×${window.height}`).toBe(true);
  }
}

describe.each(WINDOW_SIZES)("at $width×$height", (size) => {
  it("the composer's model chooser opens above its button, every option in the window, and shows the model it runs with", async () => {
    const { page, ui, errors } = await openCodigo(session, size);
    await clickCentre(ui, { css: CHOOSER });
    // The options read "Padrão da engine", then each model's name beside its id.
    const option = { css: `${POPUP} [role="option"]:nth-child(2)` };
    await waitForText(ui, option.css, "Sim Opussim-opus");
    await page.screenshot({ path: session.screenshot(`popup-model-${size.width}.png`) });
    const button = await waitForBox(ui, { css: CHOOSER });
    const popup = await waitForBox(ui, { css: POPUP });
    expect(popup.top + popup.height, "a lista acima do botão").toBeLessThanOrEqual(button.top);
    await expectInsideWindow(ui, "a lista de modelos", [popup, ...(await boxesOf(ui, `${POPUP} [role="option"], ${POPUP} input`))]);

    await clickCentre(ui, option);
    await waitForText(ui, CHOOSER_VALUE, "Sim Opus");
    await beginPlanning(ui);
    await waitForBox(ui, testId("ask-form"));
    // The chooser is locked while the question waits; it still names the model the conversation runs with.
    await until("o seletor travado", async () => ((await ui.evaluate((css: string) => document.querySelector<HTMLButtonElement>(css)?.disabled ?? false, CHOOSER)) ? true : undefined));
    expect(await ui.evaluate(textInPage, CHOOSER_VALUE)).toBe("Sim Opus");
    expect(errors).toEqual([]);
  });

  it("the status bar's branch list, the git view's Branch menu and the palette stay inside the window", async () => {
    const { page, ui, errors } = await openCodigo(session, size);
    await clickCentre(ui, { css: '[data-testid="git-status-bar"] button[aria-haspopup="menu"]', name: "Trocar branch ▴" });
    const statusMenu = await waitForBox(ui, { css: '[data-testid="git-status-bar"] [role="menu"]' });
    const bar = await waitForBox(ui, testId("status-bar"));
    expect(statusMenu.top + statusMenu.height, "a lista acima da barra de estado").toBeLessThanOrEqual(bar.top);
    await expectInsideWindow(ui, "a lista de branches da barra de estado", [statusMenu]);
    await ui.press("Escape");

    await clickCentre(ui, { css: '[data-testid="git-tab"] button[aria-haspopup="menu"]', name: "Branch ▾" });
    const branchMenu = await waitForBox(ui, { css: '[data-testid="git-tab"] [role="menu"]' });
    await page.screenshot({ path: session.screenshot(`popup-branch-menu-${size.width}.png`) });
    await expectInsideWindow(ui, "o menu Branch", [branchMenu, ...(await boxesOf(ui, '[data-testid="git-tab"] [role="menuitem"]'))]);
    await ui.press("Escape");

    await ui.pressWithCtrl("k");
    const palette = await waitForBox(ui, testId("command-palette"));
    await expectInsideWindow(ui, "a paleta", [palette]);
    expect(errors).toEqual([]);
  });
});
