// "Nova funcionalidade" in Início once Planejamento's conversation has finished (the chat read
// only): it opens a new planning in a tab of its own with the keyboard in its box, so what the
// user types next is the new feature's description; the finished conversation keeps its tab.
import { describe, expect, it } from "vitest";
import { openWindow } from "./support/codigo_window";
import { e2eSession } from "./support/session";
import { beginPlanning, chooseYes, clickCentre, openMode, sendAnswer, waitForBox, waitForPlan, WINDOW_SIZES } from "./support/steps";
import { testId } from "./support/driver/ui_driver";
import { until } from "./support/wait";

const session = e2eSession();

const NEW_FEATURE = { css: '[data-testid="home-screen"] .home-actions button', name: "Nova funcionalidade" };

/** The focused element's test id and value, or its tag when it has no test id. */
function focusedInPage() {
  const focused = document.activeElement as HTMLTextAreaElement | null;
  return { id: focused?.getAttribute("data-testid") ?? focused?.tagName.toLowerCase() ?? null, value: focused?.value ?? null };
}

/** The conversation tabs' titles. */
function tabTitlesInPage() {
  return Array.from(document.querySelectorAll('[data-testid="conversation-tabs"] .tab-title'), (title) => title.textContent);
}

describe.each(WINDOW_SIZES)("at $width×$height", (size) => {
  it("Início's \"Nova funcionalidade\" after a finished planning opens a new planning with its box taking the keys", async () => {
    const { page, ui, errors } = await openWindow(session, size, "guiado", "inicio");

    await clickCentre(ui, NEW_FEATURE);
    await beginPlanning(ui, "exportar relatórios");
    await chooseYes(ui);
    await sendAnswer(ui);
    await waitForPlan(ui);
    await waitForBox(ui, testId("planejamento-read-only"));

    await openMode(ui, "inicio");
    await clickCentre(ui, NEW_FEATURE);
    await waitForBox(ui, testId("planning-description"));
    await until("a caixa do planejamento com o teclado", async () => ((await ui.evaluate(focusedInPage)).id === "planning-description" ? true : undefined));
    await ui.type("importar clientes");
    await page.screenshot({ path: session.screenshot(`new-feature-after-finished-${size.width}.png`) });
    expect(await ui.evaluate(focusedInPage)).toEqual({ id: "planning-description", value: "importar clientes" });
    expect(await ui.evaluate(tabTitlesInPage)).toHaveLength(2);
    expect(errors).toEqual([]);
  });
});
