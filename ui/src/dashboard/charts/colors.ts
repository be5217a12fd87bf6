// Chart colours of the theme: the eight series and the Trello label colours.
export const seriesVar = (i: number): string => `var(--color-chart-series-${((i % 8) + 8) % 8})`;

const HUES = new Set(["green", "yellow", "orange", "red", "purple", "blue", "sky", "lime", "pink", "black"]);

/** A Trello label colour ("green", "green_dark", …) as the theme's label colour; neutral otherwise. */
export function labelVar(color: string | null): string {
  const match = color ? /^([a-z]+)(?:_(dark|light))?$/.exec(color) : null;
  if (!match || !HUES.has(match[1])) return "var(--color-label-neutral-fg)";
  return `var(--color-label-${match[1]}${match[2] ? `-${match[2]}` : ""}-fg)`;
}
