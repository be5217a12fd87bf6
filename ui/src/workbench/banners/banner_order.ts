// Which system-wide notices are active, in their fixed order of priority.
import type { StoreState } from "../../base/store_state";

export const BANNER_ORDER = ["coreDown", "trelloAutomation", "update"] as const;
export type BannerId = (typeof BANNER_ORDER)[number];

function trelloAutomationActive(state: StoreState): boolean {
  const project = state.project.current;
  if (!project) return false;
  const automation = state.trelloAutomation;
  return (
    automation.writePermissionRequired ||
    automation.warnings.some((warning) => warning.project === project.path)
  );
}

const CONDITIONS: Record<BannerId, (state: StoreState) => boolean> = {
  coreDown: (state) => state.core.down !== null,
  trelloAutomation: trelloAutomationActive,
  update: (state) => state.update.check?.available === true || state.update.error !== null,
};

/** The active banners in `BANNER_ORDER`. */
export function activeBanners(state: StoreState): BannerId[] {
  return BANNER_ORDER.filter((id) => CONDITIONS[id](state));
}

/**
 * The banner to show and how many active ones it hides, as one text key ("coreDown:1") so that a
 * component can select it without building a new object on every change.
 */
export function bannerQueueKey(state: StoreState): string {
  const active = activeBanners(state);
  return active.length === 0 ? "" : `${active[0]}:${active.length - 1}`;
}
