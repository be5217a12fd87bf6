// Columns of stacked segments, one per day or week, with an optional dashed budget line.
import { translate } from "../../base/translate";

export interface BarSegment {
  key: string;
  value: number;
  color: string;
  title: string;
}

export interface BarGroup {
  key: string;
  title: string;
  segments: BarSegment[];
}

export function StackedBars({ label, groups, budget }: { label: string; groups: readonly BarGroup[]; budget?: { value: number; label: string } | null }) {
  const width = Math.max(10, 10 * groups.length);
  const totals = groups.map((group) => group.segments.reduce((sum, s) => sum + Math.max(0, s.value), 0));
  const largest = Math.max(0, ...totals, budget ? budget.value : 0);
  const scale = largest > 0 ? largest : 1;
  const budgetY = budget ? 100 - (budget.value / scale) * 100 : null;
  return (
    <div className="stacked-bars" data-testid="stacked-bars">
      <svg viewBox={`0 0 ${width} 100`} preserveAspectRatio="none" role="img" aria-label={translate("painel.chart.stacked", { label })}>
        {groups.map((group, i) => {
          let top = 100;
          return (
            <g key={group.key} data-testid="chart-group">
              <title>{group.title}</title>
              {group.segments.map((segment) => {
                const height = (Math.max(0, segment.value) / scale) * 100;
                top -= height;
                return (
                  <rect key={segment.key} data-testid="chart-segment" x={i * 10 + 1.5} y={top} width={7} height={height} fill={segment.color}>
                    <title>{segment.title}</title>
                  </rect>
                );
              })}
            </g>
          );
        })}
        <line x1={0} y1={100} x2={width} y2={100} stroke="var(--color-chart-grid)" strokeWidth={1} vectorEffect="non-scaling-stroke" />
        {budgetY !== null && (
          <line
            data-testid="chart-budget-line"
            x1={0}
            y1={budgetY}
            x2={width}
            y2={budgetY}
            stroke="var(--color-chart-budget-line)"
            strokeDasharray="4 3"
            strokeWidth={1}
            vectorEffect="non-scaling-stroke"
          />
        )}
      </svg>
      {budget && budgetY !== null && (
        <span className="chart-budget-label text-11" data-testid="chart-budget-label" style={{ top: `${budgetY}%` }}>
          {budget.label}
        </span>
      )}
    </div>
  );
}
