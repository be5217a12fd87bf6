// Single long lines into the desktop window (the automation build under Xvfb): a `run.log` line of
// 1 MiB and one of 16 MiB while Construir shows the run's technical log, then a switch to
// Conversar and back to Construir with those lines in the log, then assistant messages of 1 MiB
// and 16 MiB (Markdown text) in an open chat. The stand-in core writes every line itself (a flood
// of one line, or a scenario's reply), so none of them passes through the page on its way out.
// Figures: the page's longest main-thread task from a line's arrival until the page has drawn it
// (target at most 100 ms), and the web process's peak resident memory above its figure before
// the first line (target at most 256 MiB).
import { mkdtempSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { printFigure } from "./bench_figure";
import { desktopProcesses, installFloodProbe, readFloodProbe, residentMiB, startFlood, watchPeaks } from "../ui/e2e/support/core_flood";
import { startWebKit } from "../ui/e2e/support/driver/webdriver_driver";
import type { UiDriver } from "../ui/e2e/support/driver/ui_driver";
import { gitRepo } from "../ui/e2e/support/git_repo";
import { clickCentre, openMode, usePreferences, waitForBox } from "../ui/e2e/support/steps";
import { until } from "../ui/e2e/support/wait";

const MIB = 1024 * 1024;
const SIZES = [1 * MIB, 16 * MIB];
const SETTLE_MS = 3_000;
/** The longest a page may stay frozen by one line before the case gives up. */
const FROZEN_LIMIT_MS = 600_000;
const CHAT = "bench-chat";

/** Markdown taking at most `bytes` bytes in a JSON line: headings, paragraphs, inline code, links and code blocks. */
function markdownText(bytes: number): string {
  const parts: string[] = [];
  let size = 0;
  for (let n = 0; ; n += 1) {
    const part = `## Seção ${n}\n\nTexto com \`código ${n}\`, **negrito** e um [link](https://example.com/${n}).\n\n\`\`\`ts\nconst valor${n} = ${n} * 2;\n\`\`\`\n\n`;
    const partBytes = Buffer.byteLength(JSON.stringify(part)) - 2;
    if (size + partBytes > bytes) return parts.join("");
    parts.push(part);
    size += partBytes;
  }
}

/** Room left in a line for the message's other fields: the core link takes lines up to 16 MiB whole. */
const ENVELOPE_BYTES = 1024;

/** A scenario whose `bench.message.<bytes>` requests are answered with a message line of that size. */
function messageScenario(): string {
  const replies: Record<string, unknown> = {};
  for (const bytes of SIZES) {
    replies[`bench.message.${bytes}`] = [
      { emit: { type: "message.text", sessionId: "${sessionId}", project: "${project}", text: markdownText(bytes - ENVELOPE_BYTES) } },
    ];
  }
  return JSON.stringify({ replies });
}

/** Waits until the page has run a frame and a turn after it; a frozen page is waited for. */
async function drawn(ui: UiDriver): Promise<void> {
  await until(
    "a página desenhada",
    async () => {
      try {
        return await ui.evaluate(() => new Promise<boolean>((done) => requestAnimationFrame(() => setTimeout(() => done(true), 0))));
      } catch {
        return undefined;
      }
    },
    FROZEN_LIMIT_MS,
  );
}

/** The page's longest task while `step` runs and the page draws what it brought. */
async function longestTaskOf(ui: UiDriver, step: () => Promise<void>): Promise<number> {
  await drawn(ui);
  await ui.evaluate(readFloodProbe, true);
  await step();
  await drawn(ui);
  await new Promise((resolve) => setTimeout(resolve, 500));
  await drawn(ui);
  return (await ui.evaluate(readFloodProbe, true)).longestTaskMs;
}

/** Waits until `count` counted events reached the page. */
function arrived(ui: UiDriver, count: number): Promise<unknown> {
  return until(
    "a linha na página",
    async () => {
      try {
        return (await ui.evaluate(readFloodProbe, false)).lines >= count ? true : undefined;
      } catch {
        return undefined;
      }
    },
    FROZEN_LIMIT_MS,
  );
}

export interface LongLineFigures {
  logLongestTaskMs: number;
  switchBackLongestTaskMs: number;
  chatLongestTaskMs: number;
  webMiB: number;
}

export async function longLines(program: string): Promise<LongLineFigures> {
  const projects = mkdtempSync(join(tmpdir(), "korvane-bench-long-"));
  const folder = realpathSync(gitRepo(projects));
  const scenario = join(projects, "scenario.json");
  writeFileSync(scenario, messageScenario());
  const window = await startWebKit({ program, args: [folder], env: { KORVANE_CORE_SCENARIO: scenario } }, (name) => join(projects, name));
  try {
    const { ui } = window;
    const processes = await until("os processos do programa", () => desktopProcesses(program, folder));
    await usePreferences(ui, { "ui.profile": "guiado", "ui.startMode": "inicio" });
    await ui.evaluate(installFloodProbe, folder, ["run.log", "message.text"]);
    const emit = (line: Record<string, unknown>) => ui.call("core_request", { payload: { type: "sim.emit", line } });
    await emit({ type: "run.started", project: folder, run: "bench-run", startedAt: new Date().toISOString() });
    await openMode(ui, "construir");
    await waitForBox(ui, { css: '[data-testid="build-live"]' });
    await clickCentre(ui, { css: ".build-activity .link-button" });
    await waitForBox(ui, { css: '[data-testid="run-log-view"]' });
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    const idleWeb = residentMiB(processes.web);
    const peaks = watchPeaks(processes);

    const figures = { logLongestTaskMs: 0, switchBackLongestTaskMs: 0, chatLongestTaskMs: 0, webMiB: 0 };
    let seen = 0;
    for (const bytes of SIZES) {
      seen += 1;
      const longest = await longestTaskOf(ui, async () => {
        await startFlood(ui, folder, 1, bytes);
        await arrived(ui, seen);
      });
      console.log(`  run.log line of ${bytes / MIB} MiB in the open technical log: longest task ${longest.toFixed(0)} ms`);
      figures.logLongestTaskMs = Math.max(figures.logLongestTaskMs, longest);
    }

    await openMode(ui, "conversar");
    await emit({ type: "session.started", sessionId: CHAT, project: folder, session_id: "bench-assistant", command: "chat", engine: "claude", model: "", permissionMode: "default" });
    await drawn(ui);
    figures.switchBackLongestTaskMs = await longestTaskOf(ui, async () => {
      await openMode(ui, "construir");
      await waitForBox(ui, { css: '[data-testid="build-live"]' });
    });
    console.log(`  back to Construir with those lines in the log: longest task ${figures.switchBackLongestTaskMs.toFixed(0)} ms`);

    await openMode(ui, "conversar");
    await waitForBox(ui, { css: '[role="log"].session-log' });
    for (const bytes of SIZES) {
      seen += 1;
      const longest = await longestTaskOf(ui, async () => {
        await ui.call("core_request", { payload: { type: `bench.message.${bytes}`, sessionId: CHAT, project: folder } });
        await arrived(ui, seen);
      });
      console.log(`  chat message of ${bytes / MIB} MiB: longest task ${longest.toFixed(0)} ms`);
      figures.chatLongestTaskMs = Math.max(figures.chatLongestTaskMs, longest);
    }
    figures.webMiB = peaks.stop().web - idleWeb;
    console.log(`  web process: +${figures.webMiB.toFixed(1)} MiB at its peak`);
    return figures;
  } finally {
    await window.stop();
    rmSync(projects, { recursive: true, force: true });
  }
}

export function printLongLineFigures(figures: LongLineFigures): void {
  printFigure("page_flood.long_line_in_log_longest_task", figures.logLongestTaskMs, "ms", "<= 100");
  printFigure("page_flood.construir_with_long_lines_longest_task", figures.switchBackLongestTaskMs, "ms", "<= 100");
  printFigure("page_flood.long_chat_message_longest_task", figures.chatLongestTaskMs, "ms", "<= 100");
  printFigure("page_flood.long_lines_web_rss_above_idle", figures.webMiB, "MiB", "<= 256");
}
