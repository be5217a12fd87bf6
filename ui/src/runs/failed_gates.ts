// Which gates of each phase have failed in a run, for the last 8 runs seen, and the retry
// explanations they give.
import { translate } from "../base/translate";
import type { PhaseView } from "./run_view";

const MAX_RUNS = 8;
const memory = new Map<string, Map<number, Set<number>>>();

/** Records the gates that fail now; a run whose record grows moves to the newest place. */
export function rememberFailedGates(runId: string, phases: readonly PhaseView[]): Map<number, Set<number>> {
  const record = memory.get(runId) ?? new Map<number, Set<number>>();
  let changed = !memory.has(runId);
  for (const phase of phases) {
    phase.gates.forEach((state, gate) => {
      if (state !== "fail") return;
      const gates = record.get(phase.num) ?? new Set<number>();
      if (!gates.has(gate)) {
        gates.add(gate);
        record.set(phase.num, gates);
        changed = true;
      }
    });
  }
  if (changed) {
    memory.delete(runId);
    memory.set(runId, record);
    while (memory.size > MAX_RUNS) memory.delete(memory.keys().next().value as string);
  }
  return record;
}

export function rememberedRuns(): string[] {
  return [...memory.keys()];
}

/** The explanation of a phase's retries, one per gate that failed, joined by "; "; null before a second attempt. */
export function retryText(phase: PhaseView, failed: ReadonlySet<number> | undefined): string | null {
  if (phase.attempt < 2 || !failed || failed.size === 0) return null;
  return [...failed]
    .sort((a, b) => a - b)
    .map((gate) => {
      const state = phase.gates[gate];
      const column = state === "pass" || state === "skip" ? "fixed" : phase.status === "running" || phase.status === "pending" ? "fixing" : "failed";
      return translate(`gate.retry.${gate}.${column}`);
    })
    .join("; ");
}
