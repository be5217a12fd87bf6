// A click right after fast typing, in the desktop window (WebKitGTK), through the X keyboard and
// pointer as a typist's: keys every 20 ms, then at once a click on the button that takes the
// field's text. WebKit hands the page one key at a time and a click beside them, so a page that
// falls behind the keys would take the click first and act on part of the text. "Salvar versão"
// commits the whole message, and the composer's "Enviar" sends the whole message, each time.
import { describe, expect, it } from "vitest";
import { git, gitRepo, writeFiles } from "../e2e/support/git_repo";
import { openMode, usePreferences, waitForBox } from "../e2e/support/steps";
import { centre, type UiDriver } from "../e2e/support/driver/ui_driver";
import { until } from "../e2e/support/wait";
import { join } from "node:path";
import { BUILD_DIR, webkitSession } from "./support/webkit_session";
import { startXKeyboard, type XKeyboard } from "./support/x_keyboard";

const session = webkitSession();
const HELPER = process.env.KORVANE_TYPING_KEYS ?? join(BUILD_DIR, "typing-keys");
const GAP_MS = 20;
const TRIES = 3;
const messages = (round: number) => `Ninety ms per key then half of the text was lost ${round}`;

/** The X keyboard on the started window, ended after `use`. */
async function withXKeyboard(use: (keyboard: XKeyboard) => Promise<void>): Promise<void> {
  const keyboard = await startXKeyboard(HELPER);
  try {
    await use(keyboard);
  } finally {
    keyboard.stop();
  }
}

/** Gives the field the X keyboard with an X click on it, and waits until the page has it. */
async function focusField(ui: UiDriver, keyboard: XKeyboard, css: string): Promise<void> {
  const point = centre(await waitForBox(ui, { css }, 30_000, true));
  await keyboard.focus(point.x, point.y);
  await keyboard.click(point.x, point.y);
  await until(`o teclado em ${css}`, () => ui.evaluate((selector: string) => (document.activeElement === document.querySelector(selector) ? true : undefined), css));
}

const fieldValue = (css: string) => document.querySelector<HTMLTextAreaElement>(css)?.value ?? null;

/**
 * Types `text` into the focused field and clicks `button` at once after its last key. The first
 * key is typed alone and seen in the field first, so that the screen's opening is over (a mode
 * that has just opened may still be placing the keyboard) before the fast keys begin.
 */
async function typeThenClick(ui: UiDriver, keyboard: XKeyboard, field: string, text: string, button: { x: number; y: number }): Promise<void> {
  await keyboard.type(text[0], GAP_MS);
  await until(`"${text[0]}" em ${field}`, async () => ((await ui.evaluate(fieldValue, field)) === text[0] ? true : undefined), 10_000);
  await keyboard.type(text.slice(1), GAP_MS);
  await keyboard.click(button.x, button.y);
}

describe("a click right after fast typing in the desktop window", () => {
  it.each([1, 2])("commits the whole message typed before \"Salvar versão\" (window %i)", async () => {
    // One commit a window, of a change made before it opens: Revisar shows its box with the
    // change already there, and the box goes once the change is saved.
    const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
    writeFiles(folder, { "README.md": "# loja\n\nMudança.\n" });
    const ui = await session.start(folder);
    await usePreferences(ui, { "ui.profile": "desenvolvedor", "ui.startMode": "inicio" });
    await ui.setSize(1280, 800);
    await openMode(ui, "revisar");
    const box = '[data-testid="save-version-box"] textarea';
    const save = { css: '[data-testid="save-version-box"] button', name: "Salvar versão" };
    await until("a mudança em Revisar", () => ui.evaluate(() => (document.querySelector('[data-testid="review-list"] button[data-path="README.md"]') ? true : undefined)));
    await withXKeyboard(async (keyboard) => {
      await focusField(ui, keyboard, box);
      const button = centre(await waitForBox(ui, save));
      await typeThenClick(ui, keyboard, box, messages(1), button);
      const committed = await until("o commit", () => (git(folder, "rev-list", "--count", "HEAD").trim() === "2" ? git(folder, "log", "-1", "--format=%B").trim() : undefined), 15_000).catch(async () => {
        throw new Error(`nenhum commit; a caixa tem "${await ui.evaluate(fieldValue, box)}"`);
      });
      expect(committed).toBe(messages(1));
    });
  });

  it("sends the whole message typed before the composer's \"Enviar\"", async () => {
    const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
    const ui = await session.start(folder);
    await usePreferences(ui, { "ui.profile": "desenvolvedor", "ui.startMode": "inicio" });
    await ui.setSize(1280, 800);
    await openMode(ui, "conversar");
    await waitForBox(ui, { css: '[data-testid="composer-intent"]' });
    await ui.evaluate(() => {
      const select = document.querySelector<HTMLSelectElement>('[data-testid="composer-intent"]')!;
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")!.set!.call(select, "chat");
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    const reply = '[data-testid="planejamento-composer"] textarea';
    const send = { css: '[data-testid="planejamento-composer-send"]' };
    const userTexts = () => Array.from(document.querySelectorAll(".log-user-text"), (element) => element.textContent ?? "");
    // The first message is put in the box as a paste would: every key of the test is the X
    // keyboard's, which the window counts as the page does.
    await ui.evaluate(() => {
      const text = document.querySelector<HTMLTextAreaElement>('[data-testid="planejamento-start-text"]')!;
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(text, "oi");
      text.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await withXKeyboard(async (keyboard) => {
      const start = centre(await waitForBox(ui, { css: '[data-testid="planejamento-start"]' }));
      await keyboard.click(start.x, start.y);
      await until("a resposta ao primeiro recado", async () => ((await ui.evaluate(() => document.body.textContent?.includes("Entendido: oi") ?? false)) ? true : undefined));
      for (let round = 1; round <= TRIES; round += 1) {
        await until("o composer livre", () => ui.evaluate((css: string) => (document.querySelector<HTMLTextAreaElement>(css)?.disabled === false ? true : undefined), reply));
        await focusField(ui, keyboard, reply);
        const button = centre(await waitForBox(ui, send));
        await typeThenClick(ui, keyboard, reply, messages(round), button);
        const sent = await until(`o recado ${round} enviado`, async () => {
          const texts = await ui.evaluate(userTexts);
          return texts.length > round ? texts[round] : undefined;
        }, 15_000).catch(async () => {
          throw new Error(`nenhum recado ${round}; o composer tem "${await ui.evaluate(fieldValue, reply)}"`);
        });
        expect(sent, `o recado ${round}`).toBe(messages(round));
        await until(`a resposta ao recado ${round}`, async () => ((await ui.evaluate((text: string) => document.body.textContent?.includes(`Entendido: ${text}`) ?? false, sent)) ? true : undefined));
      }
    });
  });
});
