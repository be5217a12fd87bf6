// A project opened in the test host's window at the window's minimum size (960×600), with the
// profile, the first mode and the panels' layout set before the page loads, and the fake
// assistants installed (codex chosen by its path).
import { join } from "node:path";
import { expect } from "vitest";
import type { Page } from "playwright-core";
import { playwrightDriver } from "./driver/playwright_driver";
import type { UiDriver } from "./driver/ui_driver";
import type { E2eSession } from "./session";
import type { TestHost } from "./testhost";

export interface WindowStart {
  profile: "guiado" | "desenvolvedor";
  startMode: string;
  /** Sizes of the side panels by mode; with them, the sidebar and Planejamento open. */
  modes?: Record<string, Record<string, { size: number }>>;
}

export async function openAtMinimumSize(
  session: E2eSession,
  folder: string,
  start: WindowStart,
): Promise<{ host: TestHost; page: Page; ui: UiDriver; errors: string[] }> {
  const bin = session.fakeEngines();
  const { host, browser } = await session.start(folder, { env: { PATH: `${bin}:${process.env.PATH ?? ""}` } });
  const prefs: Array<[string, unknown]> = [
    ["ui.profile", start.profile],
    ["ui.startMode", start.startMode],
  ];
  if (start.modes) prefs.push(["layout", { version: 2, panels: { sidebar: "open", planejamento: "open" }, modes: start.modes }]);
  for (const [key, value] of prefs) expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  expect((await host.call("engines_set_manual_path", { name: "codex", path: join(bin, "codex") })).status).toBe(200);
  const { page, errors } = await browser.open(host.pageUrl());
  const ui = playwrightDriver(page, { host, errors });
  await ui.setSize(960, 600);
  return { host, page, ui, errors };
}
