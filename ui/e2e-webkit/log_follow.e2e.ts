// A chat's log in the desktop window (WebKitGTK), where the page draws the scroll bars: it keeps to
// its end as messages arrive, stays where the reader dragged its scroll bar while they type a reply
// (a one-line reply shows whole, with no scroll bar), and a new message brings it back to its end.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { gitRepo } from "../e2e/support/git_repo";
import { expectReaderKeptTheirPlace, walkChatLog } from "../e2e/support/log_walk";
import { openMode, usePreferences, WINDOW_SIZES } from "../e2e/support/steps";
import { webkitSession } from "./support/webkit_session";

const session = webkitSession();

describe("a chat's log in the desktop window", () => {
  it.each(WINDOW_SIZES)("at $width×$height follows its end until the reader drags its scroll bar away, and a new message brings it back", async ({ width, height }) => {
    const folder = gitRepo(session.projectFolder());
    const coreLog = join(session.projectFolder(), "core.log");
    writeFileSync(coreLog, "");
    const ui = await session.start(folder, { env: { KORVANE_CORE_LOG: coreLog } });
    await usePreferences(ui, { "ui.profile": "guiado", "ui.startMode": "inicio" });
    await ui.setSize(width, height);
    await openMode(ui, "conversar");

    const walk = await walkChatLog(ui, coreLog);
    await ui.screenshot(`chat-log-follow-${width}`);
    expectReaderKeptTheirPlace(walk);
    expect(ui.errors()).toEqual([]);
  });
});
