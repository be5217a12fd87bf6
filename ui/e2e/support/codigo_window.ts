// A window of the test host in Código with the git view open: what the composer's and the popups'
// tests start from.
import { expect } from "vitest";
import { gitRepo } from "./git_repo";
import { playwrightDriver } from "./driver/playwright_driver";
import type { E2eSession } from "./session";
import { openGitView } from "./steps";

/** Código with the git view open, at the size; only claude installed, so the other engines' options name their problem. */
export async function openCodigo(session: E2eSession, size: { width: number; height: number }) {
  const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
  const { host, browser } = await session.start(folder, { env: { PATH: `${session.fakeEngines(["claude"])}:${process.env.PATH ?? ""}` } });
  for (const [key, value] of [["ui.profile", "desenvolvedor"], ["ui.startMode", "codigo"]]) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  const { page, errors } = await browser.open(host.pageUrl());
  const ui = playwrightDriver(page, { host, errors });
  await ui.setSize(size.width, size.height);
  await openGitView(ui);
  return { page, ui, errors };
}
