// Single long lines in the desktop window (WebKitGTK): a `run.log` line of 16 MiB while Construir
// shows the technical log, and an assistant message of 1 MiB in a chat. The page keeps answering
// while each arrives and is drawn, shows each one's start with its length, and opens the whole
// line on demand.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { installFloodProbe, readFloodProbe, startFlood } from "../e2e/support/core_flood";
import type { UiDriver } from "../e2e/support/driver/ui_driver";
import { gitRepo } from "../e2e/support/git_repo";
import { clickCentre, openMode, usePreferences, waitForBox } from "../e2e/support/steps";
import { until } from "../e2e/support/wait";
import { webkitSession } from "./support/webkit_session";

const session = webkitSession();

const MIB = 1024 * 1024;
/** The longest the page may take to answer a script while a line arrives and is drawn. */
const ANSWER_LIMIT_MS = 5_000;
const CHAT = "chat-longo";

/** Waits until `count` counted lines reached the page and it has drawn a frame after them; answers the slowest answer meanwhile. */
async function arrivedAndDrawn(ui: UiDriver, count: number): Promise<number> {
  let slowest = 0;
  const timed = async <T>(ask: () => Promise<T>): Promise<T> => {
    const asked = Date.now();
    const answer = await ask();
    slowest = Math.max(slowest, Date.now() - asked);
    return answer;
  };
  await until("a linha na página", async () => ((await timed(() => ui.evaluate(readFloodProbe, false))).lines >= count ? true : undefined), 60_000);
  await timed(() => ui.evaluate(() => new Promise<boolean>((done) => requestAnimationFrame(() => setTimeout(() => done(true), 0)))));
  return slowest;
}

describe("long lines in the desktop window", () => {
  it("a 16 MiB log line and a 1 MiB message leave the page answering and show their start with their length", async () => {
    const folder = gitRepo(session.projectFolder());
    const scenario = join(session.projectFolder(), "scenario.json");
    const message = `# Arquivo inteiro\n\n${"const valor = `texto`; // **comentário**\n".repeat(Math.ceil(MIB / 42))}`;
    writeFileSync(scenario, JSON.stringify({ replies: { "test.longMessage": [{ emit: { type: "message.text", sessionId: "${sessionId}", project: "${project}", text: message } }] } }));
    const ui = await session.start(folder, { env: { KORVANE_CORE_SCENARIO: scenario } });
    await usePreferences(ui, { "ui.profile": "guiado", "ui.startMode": "inicio" });
    await ui.evaluate(installFloodProbe, folder, ["run.log", "message.text"]);
    const emit = (line: Record<string, unknown>) => ui.call("core_request", { payload: { type: "sim.emit", line } });

    await emit({ type: "run.started", project: folder, run: "run-longo", startedAt: new Date().toISOString() });
    await openMode(ui, "construir");
    await waitForBox(ui, { css: '[data-testid="build-live"]' });
    await clickCentre(ui, { css: ".build-activity .link-button" });
    await waitForBox(ui, { css: '[data-testid="run-log-view"]' });
    await startFlood(ui, folder, 1, 16 * MIB);
    expect(await arrivedAndDrawn(ui, 1)).toBeLessThan(ANSWER_LIMIT_MS);
    const note = await waitForBox(ui, { css: '.run-log-line [data-testid="long-text"] .long-text-note' });
    expect(note.height).toBeLessThan(100);
    const noteText = await ui.evaluate(() => document.querySelector(".run-log-line .long-text-note")?.textContent ?? "");
    expect(noteText).toMatch(/^Mostrando 1\.000 de 16\.777\.\d{3} caracteres\./);
    await clickCentre(ui, { css: ".run-log-line .long-text-note .link-button", name: "Ver tudo" });
    await waitForBox(ui, { css: '[data-testid="long-text-dialog"] .long-text-piece' });
    const viewer = await ui.evaluate(() => document.querySelector('[data-testid="long-text-dialog"] .long-text-pieces')?.textContent?.length ?? 0);
    expect(viewer).toBeGreaterThan(0);
    expect(viewer).toBeLessThan(64 * 1024);
    await ui.press("Escape");
    await until("o visualizador fechado", async () => ((await ui.evaluate(() => document.querySelector('[data-testid="long-text-dialog"]') === null)) ? true : undefined));

    await openMode(ui, "conversar");
    await emit({ type: "session.started", sessionId: CHAT, project: folder, session_id: "assistente-longo", command: "chat", engine: "claude", model: "", permissionMode: "default" });
    await waitForBox(ui, { css: ".session-log" });
    await ui.call("core_request", { payload: { type: "test.longMessage", sessionId: CHAT, project: folder } });
    expect(await arrivedAndDrawn(ui, 2)).toBeLessThan(ANSWER_LIMIT_MS);
    const shown = await waitForBox(ui, { css: ".session-log .long-message-start" });
    expect(shown.height).toBeLessThan(600);
    expect(await ui.evaluate(() => document.querySelector(".session-log .markdown h1, .session-log .markdown pre") === null)).toBe(true);
    expect(ui.errors()).toEqual([]);
  });
});
