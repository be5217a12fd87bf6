// The recent activity: the five newest events with their relative time, and the way to the history.
import { Button } from "../../base/dialogs/Button";
import { openPainelTab } from "../../base/navigation";
import { translate } from "../../base/translate";
import { formatRelative } from "../../base/format";
import { activityText } from "../painel_text";
import type { PainelView } from "../types";
import { BlockEmpty, BlockFrame, BlockSkeleton } from "./BlockFrame";

const ICON_COLOR = {
  spec_generated: "var(--color-accent)",
  phase_done: "var(--color-success-dot)",
  phase_repeated: "var(--color-warning-dot)",
  publish: "var(--color-accent)",
};

export function ActivityBlock({ view, nowMs }: { view: PainelView | null; nowMs: number }) {
  const title = translate("painel.activity.title");
  if (!view) return <BlockFrame title={title}><BlockSkeleton shape="list" /></BlockFrame>;
  return (
    <BlockFrame title={title}>
      {view.activity.ok ? (
        <ul className="painel-list">
          {view.activity.value.map((event, i) => {
            const text = activityText(event);
            return (
              <li key={i} className="activity-event text-12" data-testid="activity-event" data-kind={event.kind}>
                <span className="legend-dot" style={{ background: ICON_COLOR[event.kind] }} />
                <span className="activity-text" title={text}>
                  {text}
                </span>
                <span className="painel-list-end text-3">{formatRelative(event.date, nowMs)}</span>
              </li>
            );
          })}
        </ul>
      ) : (
        <BlockEmpty reason={view.activity.reason} />
      )}
      <Button variant="ghost" onClick={() => openPainelTab("runs")}>
        {translate("painel.activity.history")}
      </Button>
    </BlockFrame>
  );
}
