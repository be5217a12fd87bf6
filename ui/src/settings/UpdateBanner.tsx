// The update banner: an update found (install or not now), or the failure of the last check.
import { Button } from "../base/dialogs/Button";
import { Callout } from "../base/dialogs/Callout";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { dismissUpdate, startUpdateInstall } from "./update_flow";

export function UpdateBanner() {
  const update = useUiState((state) => state.update);
  if (update.check?.available === true) {
    const installing = update.installing ? translate("update.banner.installing") : null;
    return (
      <div className="update-banner" data-testid="update-banner" aria-label={translate("update.banner.label")}>
        <Callout
          variant="info"
          title={<span data-testid="update-version">{translate("update.banner.title", { version: update.check.version ?? translate("update.unknown") })}</span>}
          body={
            <>
              {update.check.notes && <div className="update-notes text-12 text-2">{update.check.notes}</div>}
              {update.error && (
                <div role="alert" className="text-12 text-danger-fg" data-testid="update-error">
                  {update.error}
                </div>
              )}
            </>
          }
          actions={
            <>
              <Button variant="primary" reason={installing} onClick={() => void startUpdateInstall()} data-testid="update-install">
                {translate("update.banner.install")}
              </Button>
              <Button variant="ghost" reason={installing} onClick={dismissUpdate} data-testid="update-later">
                {translate("update.banner.later")}
              </Button>
            </>
          }
        />
      </div>
    );
  }
  if (!update.error) return null;
  return (
    <div className="update-banner" data-testid="update-banner">
      <Callout variant="warning" role="alert" title={update.error} />
    </div>
  );
}
