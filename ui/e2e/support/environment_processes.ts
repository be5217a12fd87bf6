// The processes still running in a test's private environment: a program's helpers (WebKit's web and
// network processes, the core, terminals) can outlive it for a moment and keep writing into its data
// folder, so its folders are removed only once every process started in it has ended.
import { readdirSync, readFileSync } from "node:fs";
import { until } from "./wait";

/** The ids of the processes whose environment names `dataDir` as their data folder. */
function processesIn(dataDir: string): number[] {
  const marker = `\0KORVANE_DATA_DIR=${dataDir}\0`;
  const found: number[] = [];
  for (const entry of readdirSync("/proc")) {
    const pid = Number(entry);
    if (!Number.isInteger(pid) || pid === process.pid) continue;
    try {
      if (`\0${readFileSync(`/proc/${pid}/environ`, "latin1")}`.includes(marker)) found.push(pid);
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

/** Waits for the processes started in the environment to end, killing those left after `graceMs`. */
export async function endProcessesIn(dataDir: string, graceMs = 5_000): Promise<void> {
  const ended = () => (processesIn(dataDir).length === 0 ? true : undefined);
  try {
    await until("o fim dos processos do teste", ended, graceMs);
    return;
  } catch {
    for (const pid of processesIn(dataDir)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // ended meanwhile
      }
    }
  }
  await until("o fim dos processos do teste após SIGKILL", ended, 5_000);
}
