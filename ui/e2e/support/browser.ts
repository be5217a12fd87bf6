// Debian's Chromium, headless, driven by playwright-core with a fresh profile per launch. It draws
// the page's scroll bars beside the content as the desktop window does, rather than hiding them as
// headless Chromium does by default, so that the tests lay out and click the page as it ships.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";

const CHROMIUM = process.env.KORVANE_CHROMIUM ?? "/usr/bin/chromium";

export interface OpenedPage {
  page: Page;
  commandCounts: Map<string, number>;
  errors: string[];
}

export interface OpenOptions {
  /** Gives the page Playwright's clock before it loads, so the test can let time pass at once (`passTime`). */
  clock?: boolean;
}

export interface Browser {
  context: BrowserContext;
  /** Opens a page, counting the commands it calls by name and collecting its uncaught errors. */
  open(url: string, options?: OpenOptions): Promise<OpenedPage>;
  close(): Promise<void>;
}

export async function launchBrowser(): Promise<Browser> {
  const profile = mkdtempSync(join(tmpdir(), "korvane-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1280, height: 800 },
    ignoreDefaultArgs: ["--hide-scrollbars"],
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
  return {
    context,
    async open(url, options = {}) {
      const page = await context.newPage();
      if (options.clock) await page.clock.install();
      const commandCounts = new Map<string, number>();
      page.on("request", (request) => {
        const match = /\/ipc\/([a-z_]+)/.exec(new URL(request.url()).pathname);
        if (match) commandCounts.set(match[1], (commandCounts.get(match[1]) ?? 0) + 1);
      });
      const errors: string[] = [];
      page.on("pageerror", (error) => errors.push(String(error)));
      await page.goto(url);
      return { page, commandCounts, errors };
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

const BARRIER = "/__e2e-barrier";

/**
 * Lets `ms` of the page's time pass at once, firing the timers that fall due (the page was opened
 * with `clock`), then waits until the requests those timers started have been reported: a request
 * the page sends afterwards is seen after them. A test then checks that nothing was sent.
 */
export async function passTime(page: Page, ms: number): Promise<void> {
  await page.clock.runFor(ms);
  const barrier = page.waitForRequest((request) => new URL(request.url()).pathname === BARRIER, { timeout: 10_000 });
  await page.evaluate((path) => void fetch(path).catch(() => undefined), BARRIER);
  await barrier;
}
