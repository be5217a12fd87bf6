// The run pill in the top bar while a build has started but sent no figures yet: its placeholder
// takes the width the figures take, so the pill and the mode buttons beside it stay put when the
// first phase arrives.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { gitRepo } from "./support/git_repo";
import { e2eSession } from "./support/session";
import { WAIT_MS } from "./support/wait";
import { goTo } from "./support/mode_screen";
import { settledBoxInPage } from "./support/driver/page_functions";

const session = e2eSession();
const PLAN = { "README.md": "# loja\n", ".spec/features/login/PHASES.md": "# login\n\n## Phase 1: Preparar\n- [ ] modelo\n" };
const RUN = "sim-run-1";

/** A core whose builds start and then send nothing until the test makes it send their state. */
function silentRunScenario(folder: string): string {
  const file = join(folder, "scenario.json");
  const started = { type: "run.started", project: "${project}", run: RUN, startedAt: new Date().toISOString(), options: "${options}" };
  writeFileSync(file, JSON.stringify({ replies: { "run.start": [{ emit: started }] } }));
  return file;
}

/** The run's state at phase 1 of 3, started now. */
function firstPhase(project: string) {
  const meta = { status: "running", phase_cur: "1", phase_total: "3", cycle: "1", cycle_max: "3", started: String(Math.floor(Date.now() / 1000)), run: RUN };
  return { type: "run.state", project, run: { meta, phases: [] } };
}

describe.each([
  { width: 1280, height: 800 },
  { width: 960, height: 600 },
])("at $width×$height", (size) => {
  it("the run pill keeps its width and the mode buttons their place when the first figures replace the placeholder", async () => {
    const folder = gitRepo(session.projectFolder(), PLAN);
    const env = { PATH: `${session.fakeEngines()}:${process.env.PATH ?? ""}`, KORVANE_CORE_SCENARIO: silentRunScenario(session.projectFolder()) };
    const { host, browser } = await session.start(folder, { env });
    for (const [key, value] of [["ui.profile", "guiado"], ["ui.startMode", "inicio"]]) {
      expect((await host.call("prefs_set", { key, value })).status).toBe(200);
    }
    const { page, errors } = await browser.open(host.pageUrl());
    await page.setViewportSize(size);
    await goTo(page, "Construir");
    await page.waitForFunction(() => document.querySelector('[data-testid="run-submit"]')?.getAttribute("aria-disabled") !== "true", undefined, { timeout: WAIT_MS });
    await page.getByTestId("run-submit").click();

    const measure = async (figures: RegExp) => {
      await expect.poll(() => page.getByTestId("run-pill").textContent(), { timeout: WAIT_MS }).toMatch(figures);
      return {
        pill: (await page.evaluate(settledBoxInPage, '[data-testid="run-pill"]'))!.width,
        modes: await page.evaluate(() => Array.from(document.querySelectorAll('[data-testid="mode-switch"] button'), (button) => Math.round(button.getBoundingClientRect().left * 10) / 10)),
      };
    };
    const placeholder = await measure(/fase [–—]\/[–—] · \d\d:\d\d$/);
    await page.screenshot({ path: session.screenshot(`run-pill-placeholder-${size.width}.png`) });
    expect((await host.call("core_request", { payload: { type: "sim.emit", line: firstPhase(folder) } })).status).toBe(200);
    const figures = await measure(/fase 1\/3 · \d\d:\d\d$/);
    await page.screenshot({ path: session.screenshot(`run-pill-figures-${size.width}.png`) });
    expect(figures).toEqual(placeholder);
    expect(errors).toEqual([]);
  });
});
