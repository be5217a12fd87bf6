// Headless Chromium for the interface benchmarks through playwright-core: a benchmark page served
// on loopback (its script and style sheets inline) for those that need no backend, and a browser
// on a fresh profile for those that drive the test host.
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { printFigure } from "./bench_figure";

const CHROMIUM = process.env.KORVANE_CHROMIUM ?? "/usr/bin/chromium";
export const STEP_LIMIT_MS = 120_000;

export async function withBenchPage<T>(script: string, styleSheets: string[], run: (page: Page) => Promise<T>): Promise<T> {
  const styles = styleSheets.map((file) => `<style>${readFileSync(file, "utf8")}</style>`).join("\n");
  const html = `<!doctype html><html lang="pt-BR"><head><meta charset="utf-8">${styles}</head><body></body></html>`;
  const code = readFileSync(script, "utf8");
  const server = createServer((request, response) => {
    if (request.url === "/page.js") {
      response.writeHead(200, { "Content-Type": "text/javascript; charset=utf-8" });
      response.end(code);
    } else {
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      response.end(html.replace("</body>", '<script src="/page.js"></script></body>'));
    }
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as AddressInfo;
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox", "--disable-gpu", "--no-first-run"] });
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 820 } });
    page.setDefaultTimeout(STEP_LIMIT_MS);
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.waitForFunction(() => "benchReady" in window);
    await page.evaluate(() => (window as unknown as { benchReady: Promise<void> }).benchReady);
    const value = await run(page);
    if (errors.length > 0) throw new Error(`erros na página: ${errors.join("; ")}`);
    return value;
  } finally {
    await browser.close();
    server.close();
  }
}

export function reportRatio(name: string, value: number, target: number): boolean {
  const ok = value <= target;
  console.log(`${name}: ${value.toFixed(2)}x (meta <= ${target}x) ${ok ? "ok" : "FORA DA META"}`);
  printFigure(name, value, "x", `<= ${target}`);
  return ok;
}

/** Runs `use` with headless Chromium on a fresh profile, then closes it and removes the profile. */
export async function withHostBrowser<T>(use: (context: BrowserContext) => Promise<T>): Promise<T> {
  const profile = mkdtempSync(join(tmpdir(), "korvane-bench-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    bypassCSP: true,
    viewport: { width: 1400, height: 900 },
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
  });
  try {
    return await use(context);
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}
