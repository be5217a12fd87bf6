// The Trello board view in Chromium, in the interface's own page and styles: a board of 50 lists
// and 5 000 cards entering the store until the second frame, against the same tile markup built
// with createElement (median of 5, at most 2x); one Alt+Down move to the next frame (at most
// 50 ms); one search keystroke to the next frame (p95 of 20, at most 150 ms).
// Bundled and run by scripts/run-bench; the page side is trello_board_page.ts.
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { STEP_LIMIT_MS, withHostBrowser } from "./bench_page";
import { printFigure, unitOf } from "./bench_figure";
import { median } from "./bench_median";
import { startTestHost } from "../ui/e2e/support/testhost";

const PAGE_SCRIPT = process.env.KORVANE_BENCH_PAGE_SCRIPT!;

let failed = false;
const report = (name: string, value: number, target: string, ok: boolean) => {
  failed ||= !ok;
  console.log(`${name}: ${value.toFixed(2)} (meta ${target}) ${ok ? "ok" : "FORA DA META"}`);
  printFigure(`trello_board ${name}`, value, unitOf(name), target);
};
const p95 = (samples: number[]) => [...samples].sort((a, b) => a - b)[Math.min(samples.length - 1, Math.floor(samples.length * 0.95))];

function bigBoard() {
  const lists = Array.from({ length: 50 }, (_, index) => ({ id: `l${index}`, name: `Lista ${index + 1}`, pos: (index + 1) * 65536 }));
  const labels = [
    { name: "feature", color: "green" },
    { name: "bug", color: "red" },
  ];
  const members = [
    { id: "m1", fullName: "Ana Souza", initials: "AS" },
    { id: "m2", fullName: "Bruno Lima", initials: "BL" },
  ];
  const cards = Array.from({ length: 5000 }, (_, index) => ({
    id: `c${index}`,
    idList: `l${index % 50}`,
    name: `Card ${index + 1}: tarefa de exemplo`,
    pos: (Math.floor(index / 50) + 1) * 65536,
    url: "",
    due: "2026-12-31T12:00:00.000Z",
    labels,
    members,
    attachmentCount: 0,
  }));
  return { lists, cards, members };
}

/** Presses keys on the focused element; in the page each keydown is timed to the next frame. */
async function keyFrames(page: Page, keys: string[]): Promise<number[]> {
  await page.evaluate(() => {
    const samples: number[] = [];
    (window as unknown as { keySamples: number[] }).keySamples = samples;
    document.addEventListener(
      "keydown",
      () => {
        const t = performance.now();
        requestAnimationFrame(() => samples.push(performance.now() - t));
      },
      { capture: true },
    );
  });
  for (const key of keys) {
    await page.keyboard.press(key);
    await page.waitForFunction((count) => (window as unknown as { keySamples: number[] }).keySamples.length >= count, keys.indexOf(key) + 1);
  }
  return page.evaluate(() => (window as unknown as { keySamples: number[] }).keySamples.splice(0));
}

async function main(): Promise<void> {
  const host = await startTestHost();
  try {
    await withHostBrowser(async (context) => {
      const page = await context.newPage();
      page.setDefaultTimeout(STEP_LIMIT_MS);
      await page.goto(host.pageUrl());
      await page.getByTestId("main-app").waitFor();
      await page.addScriptTag({ content: readFileSync(PAGE_SCRIPT, "utf8") });
      await page.evaluate(async () => {
        for (const id of ["bench-view", "bench-plain"]) {
          const holder = document.createElement("div");
          holder.id = id;
          holder.style.cssText = "position:fixed;inset:0;z-index:9999;background:#16181c;display:flex;flex-direction:column;overflow:hidden";
          document.body.append(holder);
        }
        await window.trelloBench.mount(document.getElementById("bench-view")!);
      });
      const board = bigBoard();
      const view: number[] = [];
      const plain: number[] = [];
      for (let round = 0; round < 5; round += 1) {
        await page.evaluate(() => (document.getElementById("bench-plain")!.style.display = "none"));
        view.push(await page.evaluate((value) => window.trelloBench.showBoard(value), board));
        await page.evaluate(() => {
          document.getElementById("bench-view")!.style.display = "none";
          document.getElementById("bench-plain")!.style.display = "flex";
        });
        plain.push(await page.evaluate((value) => window.trelloBench.plainBoard(value, document.getElementById("bench-plain")!), board));
        await page.evaluate(() => (document.getElementById("bench-view")!.style.display = "flex"));
      }
      await page.evaluate(() => document.getElementById("bench-plain")!.remove());
      console.log(`quadro: interface ${median(view).toFixed(1)} ms, DOM puro ${median(plain).toFixed(1)} ms`);
      report("quadro Trello: 5 000 cards, interface / DOM puro (mediana de 5)", median(view) / median(plain), "<= 2", median(view) / median(plain) <= 2);

      await page.locator('#bench-view [data-card-id="c0"]').focus();
      const move = await keyFrames(page, ["Alt+ArrowDown"]);
      report("quadro Trello: Alt+Down até o próximo quadro (ms)", move[0], "<= 50", move[0] <= 50);

      await page.locator("#bench-view input[type=search]").focus();
      const typing = await keyFrames(page, Array.from({ length: 20 }, (_, index) => String.fromCharCode(97 + (index % 26))));
      report("quadro Trello: tecla na busca até o próximo quadro, p95 (ms)", p95(typing), "<= 150", p95(typing) <= 150);
    });
  } finally {
    await host.stop();
  }
}

main().then(
  () => process.exit(failed ? 1 : 0),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
