// Debian's Chromium, headless, driven by playwright-core with a fresh profile per launch.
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

export interface Browser {
  context: BrowserContext;
  /** Opens a page, counting the commands it calls by name and collecting its uncaught errors. */
  open(url: string): Promise<OpenedPage>;
  close(): Promise<void>;
}

export async function launchBrowser(): Promise<Browser> {
  const profile = mkdtempSync(join(tmpdir(), "korvane-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1280, height: 800 },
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
    async open(url) {
      const page = await context.newPage();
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
