// A small trend line stretched to its card's width.
import { translate } from "../../base/translate";
import { sparklinePath } from "./sparkline_path";

export function Sparkline({ points, label }: { points: ReadonlyArray<number | null>; label: string }) {
  const path = sparklinePath(points);
  if (path === null) return null;
  return (
    <svg className="sparkline" data-testid="sparkline" viewBox="0 0 100 24" preserveAspectRatio="none" role="img" aria-label={translate("painel.sparkline", { label })}>
      <path d={path} fill="none" stroke="var(--color-accent)" strokeWidth={1.5} vectorEffect="non-scaling-stroke" />
    </svg>
  );
}
