// The close button that the settings and dashboard screens place in their headers: back to the
// workbench.
import { Button } from "../../base/dialogs/Button";
import { setScreen } from "../../base/navigation";
import { translate } from "../../base/translate";

export function OverlayCloseButton() {
  const label = translate("overlay.close");
  return (
    <Button variant="ghost" className="icon-button" aria-label={label} title={label} data-testid="overlay-close" onClick={() => setScreen("project")}>
      <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
        <path d="M3 3l8 8M11 3l-8 8" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" />
      </svg>
    </Button>
  );
}
