// The strip under the top bar that shows one system-wide notice at a time, the most important
// first, with a button that points to the ones it hides.
import type { ComponentType } from "react";
import { uiStore, useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { bannerQueueKey, type BannerId } from "./banner_order";
import { CoreDownBanner } from "./CoreDownBanner";
import { UpdateBanner } from "../../settings/UpdateBanner";
import { UpdateConfirmDialog } from "../../settings/UpdateConfirmDialog";
import { useUpdateTimer } from "../../settings/update_flow";
import { AutomationNotices } from "../../trello/AutomationNotices";
import { useTrelloAutomation } from "../../trello/useTrelloAutomation";

/** The component of each banner; a banner whose area is not built yet shows no content. */
const BANNERS: Partial<Record<BannerId, ComponentType>> = {
  coreDown: CoreDownBanner,
  trelloAutomation: AutomationNotices,
  update: UpdateBanner,
};

/** The queue is always mounted, so the window's update check lives here rather than in its banner. */
export function BannerQueue() {
  useUpdateTimer();
  useTrelloAutomation();
  return (
    <>
      <VisibleBanner />
      <UpdateConfirmDialog />
    </>
  );
}

function VisibleBanner() {
  const key = useUiState(bannerQueueKey);
  if (key === "") return null;
  const [current, hiddenText] = key.split(":") as [BannerId, string];
  const hidden = Number(hiddenText);
  const Banner = BANNERS[current];
  return (
    <div className="banner-queue" data-testid="banner-queue" data-banner={current}>
      <div className="banner-queue-current">{Banner && <Banner />}</div>
      {hidden > 0 && (
        <button
          type="button"
          className="banner-queue-more rounded-full bg-card border text-2 text-11.5"
          data-testid="banner-queue-more"
          title={translate("banners.more.title")}
          aria-haspopup="dialog"
          onClick={() => uiStore.setSlice("notificationCenter", { open: true })}
        >
          {hidden === 1 ? translate("banners.more.one") : translate("banners.more", { count: hidden })}
        </button>
      )}
    </div>
  );
}
