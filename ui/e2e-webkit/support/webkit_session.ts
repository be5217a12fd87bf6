// One WebKitGTK test's desktop program, driver and folders, all released after the test.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach } from "vitest";
import { fakeEngineFolder } from "../../e2e/support/fake_engines";
import { SCREENSHOTS } from "../../e2e/support/session";
import { REPO_ROOT } from "../../e2e/support/testhost";
import type { UiDriver } from "../../e2e/support/driver/ui_driver";
import { startWebKit, type WebKitWindow } from "../../e2e/support/driver/webdriver_driver";

export const BUILD_DIR = process.env.KORVANE_BUILD_DIR ?? join(REPO_ROOT, "build");
/** The test build of the desktop program, whose window a WebDriver session may drive. */
export const AUTOMATION_PROGRAM = join(BUILD_DIR, "korvane-automation");

export function screenshotPath(name: string): string {
  mkdirSync(SCREENSHOTS, { recursive: true });
  return join(SCREENSHOTS, name);
}

export interface WebKitSession {
  /**
   * Starts the program (its arguments, then `folder`; fake assistants first on its PATH, all of
   * them unless `engines` names some) and answers its window.
   */
  start(folder: string, options?: { program?: string; args?: string[]; env?: Record<string, string>; sessionLimitMs?: number; engines?: readonly string[] }): Promise<UiDriver>;
  /** A fresh temporary folder, removed after the test. */
  projectFolder(): string;
  /** The handles of the started program's windows, and the switch of its driver to one of them. */
  windowHandles(): Promise<string[]>;
  switchTo(handle: string): Promise<void>;
}

/** Registers the clean-up of every test of the file and answers the session helpers. */
export function webkitSession(): WebKitSession {
  let window: WebKitWindow | null = null;
  const folders: string[] = [];
  afterEach(async () => {
    await window?.stop();
    window = null;
    for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
  });
  return {
    async start(folder, options = {}) {
      const engines = fakeEngineFolder(options.engines);
      folders.push(engines);
      window = await startWebKit(
        { program: options.program ?? AUTOMATION_PROGRAM, args: [...(options.args ?? []), folder], env: { PATH: `${engines}:${process.env.PATH ?? ""}`, ...options.env }, sessionLimitMs: options.sessionLimitMs },
        screenshotPath,
      );
      return window.ui;
    },
    windowHandles() {
      if (!window) throw new Error("o programa não foi iniciado");
      return window.windowHandles();
    },
    switchTo(handle) {
      if (!window) throw new Error("o programa não foi iniciado");
      return window.switchTo(handle);
    },
    projectFolder() {
      const folder = mkdtempSync(join(tmpdir(), "korvane-webkit-projeto-"));
      folders.push(folder);
      return folder;
    },
  };
}
