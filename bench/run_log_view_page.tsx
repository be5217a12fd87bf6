// The page of the run log view benchmark: `RunLogView` following the end of a log that grows by
// one batch per animation frame, beside the same batches appended as text nodes to a `pre`. The
// Node driver (run_log_view.ts) calls the functions put on the window.
// The catalogue, the store's initial state and the core dispatcher's steps, as the window installs them.
import "../ui/src/workbench/ground_setup";
import { useState } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { RunLogView } from "../ui/src/runs/RunLogView";
import { themeStyleSheet } from "../ui/src/base/theme/stylesheet";

interface Frames {
  workMs: number;
  longestMs: number;
  rows: number;
}

declare global {
  interface Window {
    benchReady: Promise<void>;
    appGrow(batches: unknown[][]): Promise<Frames>;
    bareGrow(batches: string[][]): Promise<Frames>;
  }
}

const frame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));
let append: (batch: unknown[]) => void = () => undefined;

function GrowingLog() {
  const [log, setLog] = useState<unknown[]>([]);
  append = (batch) => flushSync(() => setLog((current) => current.concat(batch)));
  return <RunLogView log={log} phases={[1, 2, 3]} filter={null} onFilter={() => undefined} follow />;
}

function place(id: string, left: number): HTMLElement {
  const box = document.createElement("div");
  box.id = id;
  box.style.cssText = `position:fixed;top:0;left:${left}px;width:600px;height:800px;overflow:hidden;`;
  document.body.append(box);
  return box;
}

/** One batch per frame; a frame's work is its update and the layout it forces, timed in the frame. */
async function grow(batches: number, step: (index: number) => void, settle: () => void): Promise<{ workMs: number; longestMs: number }> {
  let workMs = 0;
  let longestMs = 0;
  for (let index = 0; index < batches; index += 1) {
    await frame();
    const t0 = performance.now();
    step(index);
    settle();
    const spent = performance.now() - t0;
    workMs += spent;
    longestMs = Math.max(longestMs, spent);
  }
  await frame();
  return { workMs, longestMs };
}

async function ready(): Promise<void> {
  const style = document.createElement("style");
  style.textContent = themeStyleSheet();
  document.head.append(style);
  createRoot(place("app", 0)).render(<GrowingLog />);
  await frame();
}

window.benchReady = ready();

window.appGrow = async (batches) => {
  const root = document.getElementById("app")!;
  const figures = await grow(
    batches.length,
    (index) => append(batches[index]),
    () => void (root.querySelector(".run-log-lines") as HTMLElement | null)?.scrollHeight,
  );
  return { ...figures, rows: root.querySelectorAll(".run-log-line").length };
};

window.bareGrow = async (batches) => {
  const box = place("bare", 620);
  const pre = document.createElement("pre");
  pre.style.cssText = "height:100%;margin:0;overflow:auto;white-space:pre-wrap;overflow-wrap:anywhere;font:12px monospace;";
  box.append(pre);
  const figures = await grow(
    batches.length,
    (index) => {
      for (const line of batches[index]) pre.append(document.createTextNode(`${line}\n`));
    },
    () => {
      pre.scrollTop = pre.scrollHeight;
    },
  );
  return { ...figures, rows: pre.childNodes.length };
};
