// The workspace in Chromium against the test host, each figure beside its bare counterpart in
// the same page and run: opening a 5 MB TypeScript file against a bare CodeMirror view (at most
// 1.5x) and typing in its middle against that view, in the page's React root and given the
// interface editor's own set-up (at most 1.3x: what the interface adds to a keystroke),
// "Expandir tudo" over 100 000 files against 1 000 (at most 3x, scroll frames p95 under 12 ms),
// and 50 MB from `cat` in a terminal tab against the same bytes written straight into a second
// xterm.js (at least 50% of its rate, last line shown).
// Bundled and run by scripts/run-bench; the page's bare components come from workspace_page.ts.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { STEP_LIMIT_MS, withHostBrowser } from "./bench_page";
import { printFigure, unitOf } from "./bench_figure";
import { median } from "./bench_median";
import { startTestHost, type TestHost } from "../ui/e2e/support/testhost";

const PAGE_SCRIPT = process.env.KORVANE_BENCH_PAGE_SCRIPT!;

interface Figure {
  name: string;
  value: number;
  target: string;
  ok: boolean;
}
const figures: Figure[] = [];
const report = (name: string, value: number, target: string, ok: boolean) => {
  figures.push({ name, value, target, ok });
  console.log(`${name}: ${value.toFixed(2)} (meta ${target}) ${ok ? "ok" : "FORA DA META"}`);
  printFigure(`workspace ${name}`, value, unitOf(name), target);
};

const p95 = (samples: number[]) => [...samples].sort((a, b) => a - b)[Math.min(samples.length - 1, Math.floor(samples.length * 0.95))];

const EXPAND_ROUNDS = 5;

async function withHost<T>(folder: string, shell: string | null, run: (host: TestHost, page: Page) => Promise<T>): Promise<T> {
  if (shell) process.env.SHELL = shell;
  const host = await startTestHost(folder);
  try {
    return await withHostBrowser(async (context) => {
      await host.call("prefs_set", { key: "ui.profile", value: "desenvolvedor" });
      await host.call("prefs_set", { key: "ui.startMode", value: "codigo" });
      const page = await context.newPage();
      page.setDefaultTimeout(STEP_LIMIT_MS);
      await page.goto(host.pageUrl());
      await page.addScriptTag({ content: readFileSync(PAGE_SCRIPT, "utf8") });
      await page.locator("[data-files-tab]").waitFor();
      return run(host, page);
    });
  } finally {
    await host.stop();
  }
}

function typescriptText(bytes: number): string {
  const block = `export function soma_$(a: number, b: number): number {\n  // soma dois números\n  return a + b * 2 - "texto".length;\n}\n`;
  const parts: string[] = [];
  let size = 0;
  for (let index = 0; size < bytes; index += 1) {
    const part = block.replace("$", String(index));
    parts.push(part);
    size += part.length;
  }
  return parts.join("");
}

/** In the page: time from `start()` until a line of the editor in `selector` is painted. */
async function timeToFirstLine(page: Page, selector: string, start: string): Promise<number> {
  return page.evaluate(
    async ({ selector, start }) => {
      const t0 = performance.now();
      await (new Function(`return (${start})()`)() as Promise<void>);
      while (!document.querySelector(`${selector} .cm-line`)) await new Promise((done) => requestAnimationFrame(() => done(null)));
      await new Promise((done) => requestAnimationFrame(() => done(null)));
      return performance.now() - t0;
    },
    { selector, start },
  );
}

/**
 * Brings the parse of the editor in `selector` to the end of the lines it draws, then lets two
 * frames pass. Otherwise a key typed in the middle of the file also pays, in either editor, for
 * parsing the text above it, which the language does a slice at a time as keys come; typing is
 * timed once that is done in both.
 */
async function parsedToViewEnd(page: Page, selector: string): Promise<void> {
  const found = await page.evaluate(async (selector) => {
    const found = window.parseToViewEnd(document.querySelector(`${selector} .cm-editor`) as HTMLElement);
    for (let frame = 0; frame < 2; frame += 1) await new Promise((done) => requestAnimationFrame(() => done(null)));
    return found;
  }, selector);
  if (!found) throw new Error(`o estado da linguagem do editor ${selector} não foi encontrado`);
}

/** Presses keys one by one; in the page each keydown is timed to the next frame. */
async function typingFrames(page: Page, count: number): Promise<number[]> {
  await page.evaluate(() => {
    const samples: number[] = [];
    (window as unknown as { typingSamples: number[] }).typingSamples = samples;
    document.addEventListener("keydown", () => {
      const t = performance.now();
      requestAnimationFrame(() => samples.push(performance.now() - t));
    }, { capture: true });
  });
  for (let index = 0; index < count; index += 1) await page.keyboard.press(String.fromCharCode(97 + (index % 26)));
  await page.waitForFunction((count) => (window as unknown as { typingSamples: number[] }).typingSamples.length >= count, count);
  return page.evaluate(() => {
    const samples = (window as unknown as { typingSamples: number[] }).typingSamples.splice(0);
    return samples;
  });
}

async function editorFigures(): Promise<void> {
  const folder = mkdtempSync(join(tmpdir(), "korvane-bench-editor-"));
  const big = join(folder, "grande.ts");
  writeFileSync(big, typescriptText(5 * 1024 * 1024));
  writeFileSync(join(folder, "pequeno.ts"), "export const a = 1;\n");
  try {
    await withHost(folder, null, async (host, page) => {
      // Warm up: the editor's chunks and the TypeScript mode load once.
      await page.locator(`button[data-path="${join(folder, "pequeno.ts")}"]`).click();
      await page.locator(".cm-line").first().waitFor();
      const app = await timeToFirstLine(page, `.file-view[data-path="${big}"]`, `async () => document.querySelector('button[data-path="${big}"]').click()`);
      // The bare view sits in the page's React root, as the interface's editor does. React
      // listens for input events on its root, and any listener there makes the browser hand
      // CodeMirror each typed character in the middle of its own editing (the listener's return
      // runs the pending DOM-change callback), which costs a keystroke about 5 ms at the p95 in
      // any page built on React. Outside the root the bare view would be spared that, and the
      // figure would weigh the framework rather than what the interface adds around the editor.
      await page.evaluate(() => {
        const holder = document.createElement("div");
        holder.id = "bare-editor";
        holder.style.cssText = "position:fixed;left:0;top:0;width:700px;height:500px;z-index:9999;background:#111;overflow:auto";
        document.getElementById("root")!.append(holder);
      });
      const call = `async () => {
        const response = await fetch("/ipc/file_read?label=main", { method: "POST", headers: { "Content-Type": "application/json", "X-Korvane-Token": ${JSON.stringify(host.token)} }, body: JSON.stringify({ path: ${JSON.stringify(big)} }) });
        const content = await response.json();
        window.bareEditor(content.text, document.getElementById("bare-editor"));
      }`;
      const bare = await timeToFirstLine(page, "#bare-editor", call);
      report("editor: abrir 5 MB, interface / componente puro", app / bare, "<= 1.5", app / bare <= 1.5);

      if (!(await page.evaluate(() => window.withEditorSetUp(document.querySelector("#bare-editor .cm-editor") as HTMLElement)))) {
        throw new Error("o editor puro não foi encontrado");
      }
      await page.evaluate(() => {
        const scroller = document.querySelector("#bare-editor .cm-scroller") as HTMLElement;
        scroller.scrollTop = scroller.scrollHeight / 2;
      });
      await page.locator("#bare-editor .cm-line").nth(5).click();
      await parsedToViewEnd(page, "#bare-editor");
      const bareTyping = p95(await typingFrames(page, 200));
      await page.evaluate(() => document.getElementById("bare-editor")!.remove());
      await page.evaluate((path) => {
        const scroller = document.querySelector(`.file-view[data-path="${path}"] .cm-scroller`) as HTMLElement;
        scroller.scrollTop = scroller.scrollHeight / 2;
      }, big);
      await page.locator(`.file-view[data-path="${big}"] .cm-line`).nth(5).click();
      await parsedToViewEnd(page, `.file-view[data-path="${big}"]`);
      const appTyping = p95(await typingFrames(page, 200));
      console.log(`  digitar no meio de 5 MB, p95: interface ${appTyping.toFixed(1)} ms, componente puro ${bareTyping.toFixed(1)} ms`);
      report("editor: digitar 200 caracteres, p95 interface / componente puro", appTyping / bareTyping, "<= 1.3", appTyping / bareTyping <= 1.3);
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** A project of `files` files, 20 per folder, 50 folders per top folder. */
function treeProject(files: number): string {
  const folder = mkdtempSync(join(tmpdir(), "korvane-bench-tree-"));
  for (let index = 0; index < files; index += 1) {
    const sub = Math.floor(index / 20);
    const dir = join(folder, `modulo_${Math.floor(sub / 50)}`, `pasta_${sub % 50}`);
    if (index % 20 === 0) mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, `arquivo_${index % 20}.ts`), "");
  }
  return folder;
}

async function treeFigures(files: number): Promise<{ expand: number; scrollP95: number }> {
  const folder = treeProject(files);
  try {
    return await withHost(folder, null, async (_host, page) => {
      await page.locator(`[data-files-tab] button[data-path="${join(folder, "modulo_0")}"]`).waitFor();
      // "Expandir tudo" from the click until the rows of the opened folders are painted; then
      // "Recolher tudo" for the next round. The median of several rounds, so a round that meets
      // the page's own start-up work (lazy chunks, fonts) does not decide the figure.
      const rounds: number[] = [];
      for (let round = 0; round < EXPAND_ROUNDS; round += 1) {
        rounds.push(
          await page.evaluate(async (nested) => {
            const frame = () => new Promise((done) => requestAnimationFrame(() => done(null)));
            const shown = () => document.querySelector(`.tree-row-button[data-path="${nested}"]`) !== null;
            const until = async (done: () => boolean) => {
              const limit = performance.now() + 60_000;
              while (!done()) {
                if (performance.now() > limit) throw new Error("a árvore não mudou a tempo");
                await frame();
              }
            };
            await frame();
            await frame();
            const t0 = performance.now();
            (document.querySelector('[data-action="expand-all"]') as HTMLElement).click();
            await until(shown);
            await frame();
            const elapsed = performance.now() - t0;
            (document.querySelector('[data-action="collapse-all"]') as HTMLElement).click();
            await until(() => !shown());
            return elapsed;
          }, join(folder, "modulo_0", "pasta_0")),
        );
      }
      const expand = median(rounds);
      await page.locator('[data-action="expand-all"]').click();
      await page.locator(`.tree-row-button[data-path="${join(folder, "modulo_0", "pasta_0")}"]`).waitFor();
      // A frame's own work, not the wait for the display's next tick (which alone is 16.7 ms at
      // 60 Hz): from the scroll event (a capturing listener runs before the tree's own) to the end
      // of that frame's layout and paint, which a message posted from its animation-frame callback
      // follows.
      const frames = await page.evaluate(async () => {
        const scroller = document.querySelector(".tree-scroller") as HTMLElement;
        const samples: number[] = [];
        let scrolledAt = 0;
        document.addEventListener("scroll", () => (scrolledAt = performance.now()), { capture: true });
        const afterPaint = () =>
          new Promise<number>((done) =>
            requestAnimationFrame(() => {
              const channel = new MessageChannel();
              channel.port1.onmessage = () => done(performance.now());
              channel.port2.postMessage(null);
            }),
          );
        for (let step = 0; step < 120; step += 1) {
          await new Promise((done) => requestAnimationFrame(() => done(null)));
          scrolledAt = 0;
          scroller.scrollTop += 22 * 25;
          const painted = await afterPaint();
          samples.push(scrolledAt ? painted - scrolledAt : Number.NaN);
        }
        return samples.filter((sample) => !Number.isNaN(sample));
      });
      return { expand, scrollP95: p95(frames) };
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

async function terminalFigures(): Promise<void> {
  const folder = mkdtempSync(join(tmpdir(), "korvane-bench-terminal-"));
  const bytes = 50 * 1024 * 1024;
  const line = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxy\r\n";
  writeFileSync(join(folder, "dados.txt"), line.replace("\r\n", "\n").repeat(Math.ceil(bytes / line.length)));
  try {
    await withHost(folder, "/bin/bash", async (_host, page) => {
      const view = page.locator("[data-terminal-view][data-pty-id]");
      await view.waitFor();
      await view.click();
      await page.keyboard.type("cat dados.txt; echo fim-$((40+2))");
      const appMs = await page.evaluate(async () => {
        const rows = document.querySelector("[data-terminal-view] .xterm-rows")!;
        const seen = new Promise<number>((done) => {
          const observer = new MutationObserver(() => {
            if (rows.textContent?.includes("fim-42")) {
              observer.disconnect();
              done(performance.now());
            }
          });
          observer.observe(rows, { subtree: true, childList: true, characterData: true });
        });
        const t0 = performance.now();
        document.querySelector<HTMLTextAreaElement>("[data-terminal-view] .xterm-helper-textarea")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", keyCode: 13, bubbles: true }));
        return (await seen) - t0;
      });
      const bareMs = await page.evaluate(async ({ line, bytes }) => {
        const holder = document.createElement("div");
        holder.style.cssText = "position:fixed;left:0;top:0;width:800px;height:400px";
        document.body.append(holder);
        const terminal = window.bareTerminal(holder);
        const text = line.repeat(Math.ceil(bytes / line.length));
        const t0 = performance.now();
        // Every 64th string waits until it is parsed, so the emulator's write buffer never
        // overflows (it discards past 50 MB).
        for (let at = 0, count = 1; at < text.length; at += 8192, count += 1) {
          const chunk = text.slice(at, at + 8192);
          if (count % 64 === 0) await new Promise<void>((done) => terminal.write(chunk, () => done()));
          else terminal.write(chunk);
        }
        await new Promise<void>((done) => terminal.write("", () => done()));
        return performance.now() - t0;
      }, { line, bytes });
      report("terminal: 50 MB de cat, taxa da interface / escrita direta", bareMs / appMs, ">= 0.5", bareMs / appMs >= 0.5);
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

async function main(): Promise<void> {
  await editorFigures();
  const large = await treeFigures(100_000);
  const small = await treeFigures(1_000);
  report("árvore: Expandir tudo, 100 000 / 1 000 arquivos", large.expand / small.expand, "<= 3", large.expand / small.expand <= 3);
  report("árvore: rolagem, p95 do quadro em ms (100 000 arquivos)", large.scrollP95, "< 12", large.scrollP95 < 12);
  await terminalFigures();
  process.exitCode = figures.every((figure) => figure.ok) ? 0 : 1;
}

await main();
