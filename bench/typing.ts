// Typing in the desktop window: the desktop program built for automation (the program itself, with
// a WebDriver port) under Xvfb at 1280×800, the page painted in software, typed into through the X
// keyboard (bench/typing_keys.c, the X server's test extension) while the X server's DAMAGE
// extension reports what each key had drawn. Fields: Revisar's message box, Conversar's start
// composer, Planejamento's reply composer, the git panel's commit box and a settings field (an
// assistant's manual path). Figures per field, over the keys after the first of a text typed one
// key every GAP_MS (the first, which turns the field's buttons usable, is typed alone before):
//   - the share of keys whose drawing stayed within the field's own box (target all of them);
//   - the largest area a key had drawn, as a ratio to the field's box with its focus ring
//     (target at most 1);
//   - the time from a key to the start of its drawing at the 95th percentile (target at most
//     16 ms on a quiet machine).
// `make bench` runs it under Xvfb. Alone, once build-bench/ is built (`make bench` builds it):
//   ui/node_modules/.bin/rolldown -c bench/typing.rolldown.mjs &&
//   KORVANE_BENCH_BUILD=$PWD/build-bench xvfb-run -a -s "-screen 0 1400x900x24 -noreset" \
//     node ui/node_modules/.cache/korvane-bench/typing.cjs
import { mkdtempSync, realpathSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { printFigure } from "./bench_figure";
import { fakeEngineFolder } from "../ui/e2e/support/fake_engines";
import { startWebKit } from "../ui/e2e/support/driver/webdriver_driver";
import type { Box, UiDriver } from "../ui/e2e/support/driver/ui_driver";
import { gitRepo, writeFiles } from "../ui/e2e/support/git_repo";
import { clickCentre, openGitView, openMode, usePreferences, waitForBox } from "../ui/e2e/support/steps";
import { until } from "../ui/e2e/support/wait";
import { startXKeyboard, type KeyPaint, type XKeyboard } from "../ui/e2e-webkit/support/x_keyboard";

const BUILD = process.env.KORVANE_BENCH_BUILD ?? join(process.cwd(), "build-bench");
const PROGRAM = realpathSync(join(BUILD, "korvane-automation"));
const HELPER = join(BUILD, "typing-keys");
const TEXT = "ninety ms per key then half of it";
const GAP_MS = 120;
/** The screen counts as settled once nothing was drawn for this long. */
const QUIET_MS = 500;
/** The focus ring is drawn a little outside the field's border. */
const RING_PX = 3;

interface Field {
  name: string;
  /** Brings the field into view and answers its selector. */
  open(ui: UiDriver): Promise<string>;
}

const FIELDS: Field[] = [
  {
    name: "revisar_message",
    async open(ui) {
      await openMode(ui, "revisar");
      return '[data-testid="save-version-box"] textarea';
    },
  },
  {
    name: "conversar_start_composer",
    async open(ui) {
      await openMode(ui, "conversar");
      return '[data-testid="composer-start"] textarea';
    },
  },
  {
    name: "planejamento_reply_composer",
    async open(ui) {
      await openMode(ui, "conversar");
      await ui.evaluate(() => {
        const select = document.querySelector<HTMLSelectElement>('[data-testid="composer-intent"]');
        if (!select) throw new Error("sem a escolha da intenção");
        Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")!.set!.call(select, "chat");
        select.dispatchEvent(new Event("change", { bubbles: true }));
      });
      await clickCentre(ui, { css: '[data-testid="composer-start"] textarea' });
      await ui.type("oi");
      await ui.press("Enter");
      return '[data-testid="planejamento-composer"] textarea:not(:disabled)';
    },
  },
  {
    name: "git_panel_commit",
    async open(ui) {
      await openMode(ui, "codigo");
      await openGitView(ui);
      return '[data-testid="git-commit-card"] textarea';
    },
  },
  {
    name: "settings_manual_path",
    async open(ui) {
      await clickCentre(ui, { css: "button", name: "Configurações" });
      await clickCentre(ui, { css: '[data-testid="settings-screen"] button', name: "Assistentes de IA" });
      await clickCentre(ui, { css: '[data-testid="engine-card-claude"] summary' });
      return '[data-testid="engine-card-claude"] input[id^="manual-path-"]';
    },
  },
];

function within(paint: KeyPaint, field: Box): boolean {
  if (!paint.box) return true;
  const { left, top, width, height } = paint.box;
  return (
    left >= field.left - RING_PX &&
    top >= field.top - RING_PX &&
    left + width <= field.left + field.width + RING_PX &&
    top + height <= field.top + field.height + RING_PX
  );
}

function percentile(values: number[], share: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
}

async function typeInto(ui: UiDriver, keyboard: XKeyboard, field: Field): Promise<{ paints: KeyPaint[]; box: Box }> {
  const css = await field.open(ui);
  await waitForBox(ui, { css }, 30_000);
  // In the middle of its scrolling area, so that no key scrolls it into view.
  await ui.evaluate((selector: string) => document.querySelector(selector)!.scrollIntoView({ block: "center" }), css);
  const box = await waitForBox(ui, { css });
  await keyboard.focus(box.left + box.width / 2, box.top + box.height / 2);
  await clickCentre(ui, { css });
  await until("o campo com o teclado", () => ui.evaluate((selector: string) => (document.activeElement === document.querySelector(selector) ? true : undefined), css));
  const value = () => ui.evaluate((selector: string) => document.querySelector<HTMLInputElement>(selector)?.value ?? "", css);
  // The page settles (the click's own drawing, a tooltip) before the first key. The first key
  // also changes what the field's buttons say (a reason goes, a button turns usable), drawn
  // beside the field: it is typed alone and drawn whole, and the keys after it are the typing.
  await keyboard.quiet(QUIET_MS);
  await keyboard.type(TEXT[0], GAP_MS);
  await until(`${field.name}: a primeira tecla no campo`, async () => ((await value()) === TEXT[0] ? true : undefined));
  await keyboard.quiet(QUIET_MS);
  const paints = await keyboard.measure(TEXT.slice(1), GAP_MS);
  await until(`${field.name}: o texto inteiro no campo`, async () => ((await value()).endsWith(TEXT) ? true : undefined), 10_000).catch(async () => {
    throw new Error(`${field.name}: o campo ficou com "${await value()}"`);
  });
  return { paints, box: await waitForBox(ui, { css }) };
}

async function measureField(field: Field): Promise<{ paints: KeyPaint[]; box: Box }> {
  const projects = mkdtempSync(join(tmpdir(), "korvane-bench-typing-"));
  const folder = realpathSync(gitRepo(projects, { "README.md": "# loja\n" }));
  writeFiles(folder, { "README.md": "# loja\n\nUma linha nova.\n" });
  const engines = fakeEngineFolder();
  const window = await startWebKit({ program: PROGRAM, args: [folder], env: { PATH: `${engines}:${process.env.PATH ?? ""}` } }, (name) => join(projects, name));
  let keyboard: XKeyboard | null = null;
  try {
    const { ui } = window;
    await usePreferences(ui, { "ui.profile": "desenvolvedor", "ui.startMode": "inicio" });
    await ui.setSize(1280, 800);
    keyboard = await startXKeyboard(HELPER);
    return await typeInto(ui, keyboard, field);
  } finally {
    keyboard?.stop();
    await window.stop();
    rmSync(projects, { recursive: true, force: true });
    rmSync(engines, { recursive: true, force: true });
  }
}

async function main(): Promise<void> {
  if (!process.env.DISPLAY) throw new Error("precisa de um display (make bench o roda sob Xvfb)");
  const only = process.env.KORVANE_BENCH_TYPING_FIELDS?.split(",");
  for (const field of FIELDS.filter((each) => !only || only.includes(each.name))) {
    const { paints, box } = await measureField(field);
    const drawn = paints.filter((paint) => paint.box);
    const largest = Math.max(0, ...drawn.map((paint) => paint.box!.width * paint.box!.height));
    const fieldArea = (box.width + 2 * RING_PX) * (box.height + 2 * RING_PX);
    const widest = drawn.reduce<KeyPaint | null>((best, paint) => (!best || paint.box!.width * paint.box!.height > best.box!.width * best.box!.height ? paint : best), null);
    console.log(
      `${field.name}: field ${box.width.toFixed(0)}×${box.height.toFixed(0)} at ${box.left.toFixed(0)},${box.top.toFixed(0)}; ` +
        `${drawn.length} of ${paints.length} keys drew; largest ${widest?.box ? `${widest.box.width}×${widest.box.height} at ${widest.box.left},${widest.box.top}` : "none"}; ` +
        `ms ${paints.map((paint) => paint.ms.toFixed(0)).join(" ")}`,
    );
    printFigure(`typing.${field.name}.keys_drawn_within_field`, (100 * paints.filter((paint) => within(paint, box)).length) / paints.length, "%", ">= 100");
    printFigure(`typing.${field.name}.largest_key_area_to_field`, largest / fieldArea, "x", "<= 1");
    const painted = paints.filter((paint) => paint.ms >= 0);
    printFigure(`typing.${field.name}.key_to_paint_p95`, painted.length > 0 ? percentile(painted.map((paint) => paint.ms), 0.95) : Infinity, "ms", "<= 16");
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(`typing: ${String(error)}`);
    process.exit(1);
  },
);
