// Arrow-key movement among a row of items: Right or Down to the next enabled item, Left or Up to
// the previous (wrapping around), Home to the first and End to the last enabled one.

/** The index the key moves to from `current`, or null when the key does not move. */
export function rovingTarget(key: string, current: number, enabled: readonly boolean[]): number | null {
  const count = enabled.length;
  const usable = enabled.map((on, i) => (on ? i : -1)).filter((i) => i >= 0);
  if (usable.length === 0) return null;
  if (key === "Home") return usable[0];
  if (key === "End") return usable[usable.length - 1];
  const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[key];
  if (step === undefined) return null;
  for (let i = 1; i <= count; i++) {
    const index = (((current + step * i) % count) + count) % count;
    if (enabled[index]) return index;
  }
  return null;
}
