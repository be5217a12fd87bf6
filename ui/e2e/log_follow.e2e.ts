// A chat's log in Chromium, whose scroll bars are drawn as in the desktop window: it keeps to its
// end as messages arrive, stays where the reader dragged its scroll bar while they type a reply
// (a one-line reply shows whole, with no scroll bar), and a new message brings it back to its end.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { playwrightDriver } from "./support/driver/playwright_driver";
import { gitRepo } from "./support/git_repo";
import { expectReaderKeptTheirPlace, walkChatLog } from "./support/log_walk";
import { e2eSession } from "./support/session";
import { openMode, usePreferences } from "./support/steps";

const session = e2eSession();

describe("a chat's log", () => {
  it("follows its end until the reader drags its scroll bar away, and a new message brings it back", async () => {
    const folder = gitRepo(session.projectFolder());
    const coreLog = join(session.projectFolder(), "core.log");
    writeFileSync(coreLog, "");
    const env = { PATH: `${session.fakeEngines()}:${process.env.PATH ?? ""}`, KORVANE_CORE_LOG: coreLog };
    const { host, browser } = await session.start(folder, { env });
    const { page, errors } = await browser.open(host.pageUrl());
    const ui = playwrightDriver(page, { host, errors, screenshotPath: session.screenshot });
    await usePreferences(ui, { "ui.profile": "guiado", "ui.startMode": "inicio" });
    await openMode(ui, "conversar");

    const walk = await walkChatLog(ui, coreLog);
    await ui.screenshot("chat-log-follow");
    expectReaderKeptTheirPlace(walk);
    expect(errors).toEqual([]);
  });
});
