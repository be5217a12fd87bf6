// The UiDriver over Playwright: a Chromium page of the test host.
import type { Page } from "playwright-core";
import type { TestHost } from "../testhost";
import { boxInPage, viewportInPage } from "./page_functions";
import type { PageFunction, UiDriver } from "./ui_driver";

export interface PlaywrightDriverOptions {
  /** The host whose commands `call` reaches; without it `call` fails. */
  host?: TestHost;
  /** The page's uncaught errors, as the browser collects them. */
  errors?: string[];
  /** Where a screenshot of a name goes; without it `screenshot` fails. */
  screenshotPath?: (name: string) => string;
}

export function playwrightDriver(page: Page, options: PlaywrightDriverOptions = {}): UiDriver {
  // An expression evaluated by the browser itself, outside the page's content-security policy.
  const evaluate = <A extends unknown[], R>(fn: PageFunction<A, R>, ...args: A): Promise<R> =>
    page.evaluate(`(${fn.toString()}).apply(null, ${JSON.stringify(args)})`) as Promise<R>;
  return {
    engine: "chromium",
    async setSize(width, height) {
      await page.setViewportSize({ width, height });
      const size = await evaluate(viewportInPage);
      if (size.width !== width || size.height !== height) throw new Error(`a janela ficou ${size.width}×${size.height}`);
    },
    box: (target, reveal = false) => evaluate(boxInPage, target.css, target.name ?? null, reveal),
    clickAt: (x, y) => page.mouse.click(x, y),
    async drag(from, to) {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 8 });
      await page.mouse.up();
    },
    type: (text) => page.keyboard.type(text),
    press: (key) => page.keyboard.press(key),
    pressWithCtrl: (key) => page.keyboard.press(`Control+${key.toUpperCase()}`),
    evaluate,
    async call(command, args = {}) {
      if (!options.host) throw new Error(`${command}: sem host de teste`);
      const answer = await options.host.call(command, args);
      if (answer.status !== 200) throw new Error(`${command}: ${JSON.stringify(answer.body)}`);
      return answer.body;
    },
    async reload() {
      await page.reload();
    },
    async screenshot(name) {
      if (!options.screenshotPath) throw new Error("sem lugar para as capturas");
      await page.screenshot({ path: options.screenshotPath(`${name}.png`) });
    },
    errors: () => options.errors ?? [],
  };
}
