// A flood of the core's `run.log` lines into a window, as the page and the processes feel it: a
// probe in the page counts the lines that reach the page's event handler and the longest stretch
// its main thread was held, and the resident memory of the desktop program and of its web
// process is read from /proc.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import type { UiDriver } from "./driver/ui_driver";

export interface FloodProbe {
  /** Core events of the counted types for the project that reached the page's handler. */
  lines: number;
  /** The longest gap between two turns of a timer that asks for the main thread every turn. */
  longestTaskMs: number;
}

/**
 * Installs the probe in the page: every event the host hands the page still goes to the page's own
 * handler, and the probe counts the core events of `project` whose type is one of `types` after it.
 */
export function installFloodProbe(project: string, types: string[] = ["run.log"]): void {
  type Handler = (name: string, payload: unknown) => void;
  const host = window as unknown as { __KORVANE_EVENT__?: Handler; floodProbe?: FloodProbe };
  const probe: FloodProbe = { lines: 0, longestTaskMs: 0 };
  host.floodProbe = probe;
  const handler = host.__KORVANE_EVENT__;
  host.__KORVANE_EVENT__ = (name, payload) => {
    handler?.(name, payload);
    const event = payload as { type?: unknown; project?: unknown } | null;
    if (name === "core://event" && types.includes(event?.type as string) && event?.project === project) probe.lines += 1;
  };
  let last = performance.now();
  const turn = () => {
    const now = performance.now();
    probe.longestTaskMs = Math.max(probe.longestTaskMs, now - last);
    last = now;
    setTimeout(turn, 0);
  };
  setTimeout(turn, 0);
}

/** What the probe saw so far; the longest task starts again from here when `restart` is set. */
export function readFloodProbe(restart: boolean): FloodProbe {
  const probe = (window as unknown as { floodProbe: FloodProbe }).floodProbe;
  const seen = { ...probe };
  if (restart) probe.longestTaskMs = 0;
  return seen;
}

/** Asks the core to write `count` `run.log` lines of about `bytes` bytes for `project`. */
export async function startFlood(ui: UiDriver, project: string, count: number, bytes: number): Promise<void> {
  await ui.call("core_request", { payload: { type: "sim.flood", count, bytes, project } });
}

export interface DesktopProcesses {
  desktop: number;
  web: number;
}

function parentOf(pid: number): number {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/^PPid:\s+(\d+)/m.exec(status)?.[1] ?? 0);
}

function processIds(): number[] {
  return readdirSync("/proc").filter((name) => /^\d+$/.test(name)).map(Number);
}

/** The desktop program started on `folder` from `program`, and the web process that shows its page. */
export function desktopProcesses(program: string, folder: string): DesktopProcesses | undefined {
  for (const pid of processIds()) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) !== program) continue;
      if (!readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").includes(folder)) continue;
      const web = processIds().find((child) => {
        try {
          return parentOf(child) === pid && readFileSync(`/proc/${child}/comm`, "utf8").startsWith("WebKitWebProces");
        } catch {
          return false;
        }
      });
      if (web !== undefined) return { desktop: pid, web };
    } catch {
      // A process that ended while it was looked at.
    }
  }
  return undefined;
}

/** A process's resident memory in MiB, 0 once it is gone. */
export function residentMiB(pid: number): number {
  try {
    const kib = Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
    return kib / 1024;
  } catch {
    return 0;
  }
}

/** The highest resident memory of each process while it runs, read every `everyMs`. */
export function watchPeaks(processes: DesktopProcesses, everyMs = 20): { stop(): DesktopProcesses } {
  const peak = { desktop: residentMiB(processes.desktop), web: residentMiB(processes.web) };
  const timer = setInterval(() => {
    peak.desktop = Math.max(peak.desktop, residentMiB(processes.desktop));
    peak.web = Math.max(peak.web, residentMiB(processes.web));
  }, everyMs);
  return {
    stop() {
      clearInterval(timer);
      return peak;
    },
  };
}
