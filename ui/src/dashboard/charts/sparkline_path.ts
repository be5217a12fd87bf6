// The sparkline's path in a 100 × 24 box: a missing point breaks the line into segments.

/** The path data, or null when fewer than two finite points exist. */
export function sparklinePath(points: ReadonlyArray<number | null>): string | null {
  const finite = points.filter((v): v is number => typeof v === "number" && Number.isFinite(v));
  if (points.length < 2 || finite.length < 2) return null;
  const min = Math.min(...finite);
  const range = Math.max(...finite) - min;
  const parts: string[] = [];
  let open = false;
  points.forEach((value, i) => {
    if (typeof value !== "number" || !Number.isFinite(value)) {
      open = false;
      return;
    }
    const x = (i * 100) / (points.length - 1);
    const y = range === 0 ? 12 : 24 - 2 - ((value - min) / range) * 20;
    parts.push(`${open ? "L" : "M"}${x.toFixed(2)},${y.toFixed(2)}`);
    open = true;
  });
  return parts.join(" ");
}
