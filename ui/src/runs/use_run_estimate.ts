// The estimate of a build of N phases for the open project, from the history and metrics caches.
import { useMemo } from "react";
import { useRunSamples } from "../history";
import { runEstimate, type RunEstimate } from "./estimate";

/** Null while the caches load, when they fail (no metrics, no estimate) or with fewer than three samples. */
export function useRunEstimate(project: string | null, phases: number | null): RunEstimate | null {
  const samples = useRunSamples(project);
  return useMemo(() => (samples && phases !== null ? runEstimate(samples, phases) : null), [samples, phases]);
}
