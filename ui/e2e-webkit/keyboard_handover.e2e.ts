// The keyboard after a command in the desktop window (WebKitGTK): each command that opens or shows
// an area hands it the keyboard, and the text typed next lands there. The window's first file,
// opened from the palette, takes "primeiro" typed right after Enter, while its editor is still
// loading, in order at its cursor; Ctrl+2 and "Modo Conversar" from the palette give Planejamento's
// composer the text typed next; Ctrl+J's terminal takes "echo ok" while the mode button clicked
// before keeps its mode; "Modo Início" from the palette leaves the keyboard in the screen, on no
// button, whatever notice the window shows.
import { describe, expect, it } from "vitest";
import { gitRepo } from "../e2e/support/git_repo";
import { clickCentre, openMode, usePreferences, waitForBox, waitForText, WINDOW_SIZES } from "../e2e/support/steps";
import { testId, type UiDriver } from "../e2e/support/driver/ui_driver";
import { until } from "../e2e/support/wait";
import { webkitSession } from "./support/webkit_session";

const session = webkitSession();

/** Where the keyboard is: the element's tag, role and test id, and the area around it. */
function focusInPage() {
  const active = document.activeElement as HTMLElement | null;
  if (!active || active === document.body) return null;
  return {
    tag: active.tagName.toLowerCase(),
    role: active.getAttribute("role"),
    editor: active.closest(".cm-content") !== null,
    composer: active.closest('[data-testid="planejamento-composer-area"]') !== null,
    terminal: active.closest('[data-layout-panel="terminal"]') !== null,
    screen: active.closest("[data-mode-screen]")?.getAttribute("data-mode-screen") ?? null,
  };
}

type Focus = NonNullable<ReturnType<typeof focusInPage>>;

function waitForFocus(ui: UiDriver, what: string, holds: (focus: Focus) => boolean): Promise<Focus> {
  return until(`o teclado em ${what}`, async () => {
    const focus = await ui.evaluate(focusInPage);
    return focus && holds(focus) ? focus : undefined;
  });
}

/** Runs a palette entry found by `query`: Ctrl+K, the query, Enter on the first result. */
async function runFromPalette(ui: UiDriver, query: string, first: string): Promise<void> {
  await ui.pressWithCtrl("k");
  await waitForBox(ui, testId("command-palette"));
  await ui.type(query);
  await waitForText(ui, '[data-testid="command-palette"] [role="option"][aria-selected="true"] .palette-label', first);
  await ui.press("Enter");
}

const textOf = (css: string) => document.querySelector(css)?.textContent ?? null;

/** The text of the field that holds the keyboard. */
const focusedValue = () => (document.activeElement as HTMLInputElement | null)?.value ?? null;

/** Waits until the composer holds the keyboard, types `text`, and waits until its field ends with it. */
async function typeInComposer(ui: UiDriver, text: string): Promise<void> {
  await waitForFocus(ui, "compositor do Planejamento", (focus) => focus.composer && (focus.tag === "textarea" || focus.tag === "input"));
  await ui.type(text);
  await until(`${text} no compositor`, async () => ((await ui.evaluate(focusedValue))?.endsWith(text) ? true : undefined));
}

describe("the keyboard after a command", () => {
  it.each(WINDOW_SIZES)("at $width×$height lands in the area the command showed", async ({ width, height }) => {
    const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n", "src/principal.c": "int main(void) {\n  return 0;\n}\n" });
    const ui = await session.start(folder);
    await usePreferences(ui, { "ui.profile": "desenvolvedor", "ui.startMode": "codigo" });
    await ui.setSize(width, height);

    // Typed at once after Enter: the editor of the window's first file is still loading.
    await runFromPalette(ui, "principal", "src/principal.c");
    await ui.type("primeiro");
    await until("primeiro no arquivo", async () => ((await ui.evaluate(textOf, ".cm-content"))?.startsWith("primeiroint main(void)") ? true : undefined));
    await waitForFocus(ui, "editor", (focus) => focus.editor);
    await ui.screenshot(`keys-editor-${width}`);

    // Conversar's place for the keys is Planejamento's composer, by its shortcut and from the palette.
    await ui.pressWithCtrl("2");
    await typeInComposer(ui, "ola");
    await ui.screenshot(`keys-conversar-${width}`);
    await openMode(ui, "codigo");
    await runFromPalette(ui, "modo conversar", "Modo Conversar");
    await typeInComposer(ui, " mundo");

    // A click leaves the keyboard on the mode button; Ctrl+J then hands it to the terminal.
    await openMode(ui, "conversar");
    await ui.pressWithCtrl("j");
    await waitForFocus(ui, "terminal", (focus) => focus.terminal && focus.tag === "textarea");
    await ui.type("echo ok");
    await until("echo ok no terminal", async () => ((await ui.evaluate(textOf, '[data-layout-panel="terminal"] .xterm-rows'))?.includes("echo ok") ? true : undefined));
    await waitForBox(ui, { css: '[data-testid="mode-switch"] [data-mode="conversar"][data-active]' });
    await ui.screenshot(`keys-terminal-${width}`);

    // Ctrl+K inside the terminal belongs to the terminal: a click on the status bar leaves it first.
    await clickCentre(ui, testId("status-run"));
    await runFromPalette(ui, "modo inicio", "Modo Início");
    const focus = await waitForFocus(ui, "Início", (found) => found.screen === "inicio");
    expect(focus.tag, "nenhum botão tem o teclado").not.toBe("button");
    await ui.type("zz ");
    await waitForText(ui, '[data-testid="mode-screen-title"]', "Início");
    expect(await ui.evaluate(() => document.querySelector('[role="dialog"]') === null), "nenhum diálogo aberto pelas teclas").toBe(true);
    expect((await ui.evaluate(focusInPage))?.screen).toBe("inicio");
    await ui.screenshot(`keys-inicio-${width}`);
  });
});
