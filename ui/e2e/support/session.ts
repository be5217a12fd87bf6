// One test's host, browser and project folders, all released after the test.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, type TestContext } from "vitest";
import { launchBrowser, type Browser } from "./browser";
import { fakeEngineFolder, ENGINE_NAMES } from "./fake_engines";
import { REPO_ROOT, startTestHost, type TestHost, type TestHostOptions } from "./testhost";

export const SCREENSHOTS = process.env.KORVANE_SCREENSHOTS ?? join(REPO_ROOT, "build/screenshots");

export interface E2eSession {
  /** Starts the host (with a folder opened in `main` when given) and a browser. */
  start(folder?: string, options?: TestHostOptions): Promise<{ host: TestHost; browser: Browser }>;
  /** The running host; fails before `start`. */
  host(): TestHost;
  /** A fresh temporary folder, removed after the test. */
  projectFolder(): string;
  /** A folder of fake assistant executables (see `fakeEngineFolder`), removed after the test. */
  fakeEngines(names?: readonly string[], version?: string): string;
  /** Skips the test, naming what is missing, while the backend does not serve these commands yet. */
  needBackend(context: TestContext, probes: Record<string, Record<string, unknown>>): Promise<void>;
  /** Where screenshots go (created on demand). */
  screenshot(name: string): string;
}

/** Registers the clean-up of every test of the file and answers the session helpers. */
export function e2eSession(): E2eSession {
  let host: TestHost | null = null;
  let browser: Browser | null = null;
  const folders: string[] = [];

  afterEach(async () => {
    await browser?.close();
    await host?.stop();
    browser = null;
    host = null;
    for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
  });

  const session: E2eSession = {
    async start(folder, options) {
      host = await startTestHost(folder, options);
      browser = await launchBrowser();
      return { host, browser };
    },
    host() {
      if (!host) throw new Error("o host de teste não foi iniciado");
      return host;
    },
    projectFolder() {
      const folder = mkdtempSync(join(tmpdir(), "korvane-e2e-projeto-"));
      folders.push(folder);
      return folder;
    },
    fakeEngines(names = ENGINE_NAMES, version) {
      const folder = fakeEngineFolder(names, version);
      folders.push(folder);
      return folder;
    },
    async needBackend(context, probes) {
      const missing = await session.host().missing(probes);
      if (missing.length > 0) context.skip(`o backend ainda não atende: ${missing.join(", ")}`);
    },
    screenshot(name) {
      mkdirSync(SCREENSHOTS, { recursive: true });
      return join(SCREENSHOTS, name);
    },
  };
  return session;
}
