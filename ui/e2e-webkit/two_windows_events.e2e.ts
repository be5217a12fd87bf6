// Two project windows of the desktop program (WebKitGTK): while the first window's page is held
// busy and the core floods it with log lines, the second window's events still arrive at once,
// and once the first page is free again every line of its flood reaches it.
import { realpathSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { installFloodProbe, readFloodProbe, startFlood } from "../e2e/support/core_flood";
import { gitRepo } from "../e2e/support/git_repo";
import { until } from "../e2e/support/wait";
import { webkitSession } from "./support/webkit_session";

const session = webkitSession();

/** Far past what a window keeps in memory for its page. */
const FLOOD = { lines: 30_000, bytes: 1_000 };
const HOLD_MS = 20_000;
/** The latest an event of the free window may arrive; a held window would make it wait the whole hold. */
const ON_TIME_MS = 5_000;

/** Blocks the page's main thread for `ms` from its next task on; answers at once. */
function holdPageBusy(ms: number): void {
  setTimeout(() => {
    const end = Date.now() + ms;
    while (Date.now() < end) {
      // the page answers nothing meanwhile
    }
  }, 0);
}

/** Records, for every `probe.tick` of `project` the page receives, how late it came. */
function installTickProbe(project: string): void {
  type Handler = (name: string, payload: unknown) => void;
  const host = window as unknown as { __KORVANE_EVENT__?: Handler; tickLateness?: Record<number, number> };
  const lateness: Record<number, number> = {};
  host.tickLateness = lateness;
  const handler = host.__KORVANE_EVENT__;
  host.__KORVANE_EVENT__ = (name, payload) => {
    handler?.(name, payload);
    const event = payload as { type?: unknown; project?: unknown; n?: unknown; sentAt?: unknown } | null;
    if (name === "core://event" && event?.type === "probe.tick" && event.project === project && typeof event.n === "number") {
      lateness[event.n] = Date.now() - Number(event.sentAt);
    }
  };
}

function tickLateness(n: number): number | null {
  return (window as unknown as { tickLateness: Record<number, number> }).tickLateness[n] ?? null;
}

describe("two project windows in the desktop program", () => {
  it("one window's events arrive at once while the other's page is held busy under a flood", async () => {
    const folderA = realpathSync(gitRepo(session.projectFolder()));
    const folderB = realpathSync(gitRepo(session.projectFolder()));
    const ui = await session.start(folderA);
    const [windowA] = await session.windowHandles();
    await ui.evaluate(installFloodProbe, folderA);
    await ui.call("project_open_window", { path: folderB });
    const windowB = await until("a janela do segundo projeto", async () => (await session.windowHandles()).find((handle) => handle !== windowA));
    await session.switchTo(windowB);
    await until("a interface na segunda janela", () => ui.evaluate(() => (document.querySelector('[data-testid="status-bar"]') ? true : undefined)));
    await ui.evaluate(installTickProbe, folderB);

    await session.switchTo(windowA);
    await ui.evaluate(holdPageBusy, HOLD_MS);
    const heldUntil = Date.now() + HOLD_MS;
    await session.switchTo(windowB);
    await startFlood(ui, folderA, FLOOD.lines, FLOOD.bytes);

    // One tick after the other, each once the last arrived, for as long as the first page is held.
    const late: number[] = [];
    for (let n = 0; Date.now() < heldUntil - ON_TIME_MS; n += 1) {
      await ui.call("core_request", { payload: { type: "sim.emit", line: { type: "probe.tick", project: folderB, n, sentAt: Date.now() } } });
      late.push(await until(`o evento ${n} na segunda janela`, () => ui.evaluate(tickLateness, n).then((ms) => ms ?? undefined), ON_TIME_MS));
    }
    expect(late.length).toBeGreaterThanOrEqual(3);
    expect(Math.max(...late)).toBeLessThan(ON_TIME_MS);

    await session.switchTo(windowA);
    const seen = await until(
      "todas as linhas na primeira janela",
      async () => {
        const probe = await ui.evaluate(readFloodProbe, false);
        return probe.lines >= FLOOD.lines ? probe : undefined;
      },
      120_000,
    );
    expect(seen.lines).toBe(FLOOD.lines);
  });
});
