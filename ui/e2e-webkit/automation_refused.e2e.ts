// The installed program never lets a WebDriver session drive it: started by WebKitWebDriver,
// with or without `--automation`, it opens no session.
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { gitRepo } from "../e2e/support/git_repo";
import { BUILD_DIR, webkitSession } from "./support/webkit_session";

const session = webkitSession();

describe("the installed program", () => {
  it.each([[[]], [["--automation"]]])("started by the WebDriver with %j before its folder opens no session", async (extra) => {
    const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
    await expect(session.start(folder, { program: join(BUILD_DIR, "korvane"), args: extra, sessionLimitMs: 20_000 })).rejects.toThrow(/sessão WebDriver não abriu|session/i);
  });
});
