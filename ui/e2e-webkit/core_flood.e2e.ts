// A flood of the core's log lines for the open project in the desktop window (WebKitGTK): every
// line reaches the page, the page answers within a limit while they arrive, and neither the
// program nor its web process holds the flood in memory, because the core is made to wait.
import { realpathSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { desktopProcesses, installFloodProbe, readFloodProbe, residentMiB, startFlood, watchPeaks } from "../e2e/support/core_flood";
import { gitRepo } from "../e2e/support/git_repo";
import { until } from "../e2e/support/wait";
import { AUTOMATION_PROGRAM, webkitSession } from "./support/webkit_session";

const session = webkitSession();

const LINES = 200_000;
const BYTES = 1_000;
/** The longest a page may take to answer a script while the lines arrive. */
const ANSWER_LIMIT_MS = 5_000;
/** The most either process may grow while 200 MB of lines go through it. */
const GROWTH_LIMIT_MIB = { desktop: 128, web: 384 };

describe("a flood of core lines in the desktop window", () => {
  it("reaches the page whole while the page answers and memory stays bounded", async () => {
    const folder = realpathSync(gitRepo(session.projectFolder()));
    const ui = await session.start(folder);
    const processes = await until("os processos do programa", () => desktopProcesses(realpathSync(AUTOMATION_PROGRAM), folder));
    const idle = { desktop: residentMiB(processes.desktop), web: residentMiB(processes.web) };
    await ui.evaluate(installFloodProbe, folder);
    const peaks = watchPeaks(processes);

    await startFlood(ui, folder, LINES, BYTES);
    let slowest = 0;
    const seen = await until(
      "todas as linhas na página",
      async () => {
        const asked = Date.now();
        const probe = await ui.evaluate(readFloodProbe, false);
        slowest = Math.max(slowest, Date.now() - asked);
        return probe.lines >= LINES ? probe : undefined;
      },
      300_000,
    );
    const peak = peaks.stop();

    expect(seen.lines).toBe(LINES);
    expect(slowest).toBeLessThan(ANSWER_LIMIT_MS);
    expect(peak.desktop - idle.desktop).toBeLessThan(GROWTH_LIMIT_MIB.desktop);
    expect(peak.web - idle.web).toBeLessThan(GROWTH_LIMIT_MIB.web);
    expect(await ui.evaluate(() => document.querySelector('[data-testid="status-bar"]') !== null)).toBe(true);
  });
});
