// How long and how much a build of N phases should take, judged from the project's recent
// finished runs: per done phase, the middle half of the last ten samples.
import type { RunSample } from "../history";

export const MIN_SAMPLES = 3;
export const MAX_SAMPLES = 10;

export interface Range {
  low: number;
  high: number;
}

export interface RunEstimate {
  phases: number;
  minutes: Range;
  /** Whole dollars; null when every sample cost nothing. */
  cost: Range | null;
}

interface PhaseRates {
  minutes: number[];
  cost: number[];
}

/** Finished runs with an end and at least one done phase, newest start first (ties: newest end), at most ten. */
export function estimateSamples(samples: readonly RunSample[]): RunSample[] {
  return samples
    .filter((s) => s.status === "finished" && s.startedAt !== null && s.endedAt !== null && s.donePhases >= 1)
    .sort((a, b) => b.startedAt! - a.startedAt! || b.endedAt! - a.endedAt!)
    .slice(0, MAX_SAMPLES);
}

function phaseRates(samples: readonly RunSample[]): PhaseRates | null {
  const kept = estimateSamples(samples);
  if (kept.length < MIN_SAMPLES) return null;
  return {
    minutes: kept.map((s) => (s.endedAt! - s.startedAt!) / 60 / s.donePhases),
    cost: kept.map((s) => (s.costUsd ?? 0) / s.donePhases),
  };
}

/** The q-quantile of the values with linear interpolation between neighbours; NaN for none. */
export function quantile(values: readonly number[], q: number): number {
  if (values.length === 0) return Number.NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const position = (sorted.length - 1) * q;
  const below = Math.floor(position);
  const above = Math.min(below + 1, sorted.length - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (position - below);
}

/** Rounds to the nearest multiple of 5 minutes, never under 5. */
export function round5(minutes: number): number {
  return Math.max(5, Math.round(minutes / 5) * 5);
}

function wholeDollars(value: number): number {
  return Math.max(1, Math.round(value));
}

/** The estimate for a number of phases, or null with fewer than three samples or no phase to build. */
export function runEstimate(samples: readonly RunSample[], phases: number): RunEstimate | null {
  if (!Number.isFinite(phases) || phases < 1) return null;
  const rates = phaseRates(samples);
  if (!rates) return null;
  const minutes = { low: round5(phases * quantile(rates.minutes, 0.25)), high: round5(phases * quantile(rates.minutes, 0.75)) };
  const cost = rates.cost.every((value) => value === 0)
    ? null
    : { low: wholeDollars(phases * quantile(rates.cost, 0.25)), high: wholeDollars(phases * quantile(rates.cost, 0.75)) };
  return { phases, minutes, cost };
}

/** The live forecast in minutes for the phases still to build, from the median rate; null without samples or phases. */
export function forecastMinutes(samples: readonly RunSample[], remainingPhases: number): number | null {
  if (remainingPhases < 1) return null;
  const rates = phaseRates(samples);
  return rates ? round5(remainingPhases * quantile(rates.minutes, 0.5)) : null;
}
