// A window of the test host on a fresh project, and Código with the git view open: what the
// composer's, the popups' and the start screen's tests start from.
import { expect } from "vitest";
import { gitRepo } from "./git_repo";
import { playwrightDriver } from "./driver/playwright_driver";
import type { E2eSession } from "./session";
import { openGitView } from "./steps";

/**
 * A window of a fresh project in the interface `profile` opening in `startMode`, at the size; only
 * claude installed, so the other engines' options name their problem.
 */
export async function openWindow(session: E2eSession, size: { width: number; height: number }, profile: string, startMode: string) {
  const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
  const { host, browser } = await session.start(folder, { env: { PATH: `${session.fakeEngines(["claude"])}:${process.env.PATH ?? ""}` } });
  for (const [key, value] of [["ui.profile", profile], ["ui.startMode", startMode]]) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  const { page, errors } = await browser.open(host.pageUrl());
  const ui = playwrightDriver(page, { host, errors });
  await ui.setSize(size.width, size.height);
  return { page, ui, errors };
}

/** Código with the git view open, at the size. */
export async function openCodigo(session: E2eSession, size: { width: number; height: number }) {
  const opened = await openWindow(session, size, "desenvolvedor", "codigo");
  await openGitView(opened.ui);
  return opened;
}
