// The median the benchmarks report: the middle sample once sorted (the upper of the two middle
// ones for an even count), as bench_median.h gives the native benchmarks.
export function median(samples: readonly number[]): number {
  return [...samples].sort((a, b) => a - b)[samples.length >> 1];
}
