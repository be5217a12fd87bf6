// One bar split into segments, scaled to a maximum or to its own total.
import { translate } from "../../base/translate";

export interface HorizontalSegment {
  key: string;
  value: number;
  color: string;
  title?: string;
}

/** Each segment's width in a 100-wide box. */
export function segmentWidths(values: readonly number[], max?: number): number[] {
  const clean = values.map((v) => (Number.isFinite(v) ? Math.max(0, v) : 0));
  const total = clean.reduce((sum, v) => sum + v, 0);
  const scale = max !== undefined && max > 0 ? Math.max(max, total) : total;
  return clean.map((v) => (scale > 0 ? (v / scale) * 100 : 0));
}

export function HorizontalBar({ label, segments, max }: { label: string; segments: readonly HorizontalSegment[]; max?: number }) {
  const widths = segmentWidths(
    segments.map((s) => s.value),
    max,
  );
  let x = 0;
  return (
    <svg className="horizontal-bar" data-testid="horizontal-bar" viewBox="0 0 100 8" preserveAspectRatio="none" role="img" aria-label={translate("painel.chart.horizontal", { label })}>
      <rect x={0} y={0} width={100} height={8} fill="var(--color-chart-grid)" />
      {segments.map((segment, i) => {
        const rect = (
          <rect key={segment.key} data-testid="bar-segment" x={x} y={0} width={widths[i]} height={8} fill={segment.color}>
            {segment.title && <title>{segment.title}</title>}
          </rect>
        );
        x += widths[i];
        return rect;
      })}
    </svg>
  );
}
