// Lays the dashboard and settings screens over the workbench. The workbench stays mounted below
// and is made inert while another screen covers it; Escape brings the workbench back.
import { lazy, Suspense, useEffect, type ReactNode } from "react";
import { setScreen } from "../../base/navigation";
import { hasOpenPopup } from "../../base/popups";
import { uiStore, useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { OverlayScreenHeader } from "./OverlayScreenHeader";
import { withDeferredTexts } from "../deferred_texts";

// The overlay screens are loaded when first opened, keeping them out of the first paint.
const PainelScreen = lazy(() => withDeferredTexts(() => import("../../dashboard/PainelScreen")).then((module) => ({ default: module.PainelScreen })));
const SettingsScreen = lazy(() => withDeferredTexts(() => import("../../settings/SettingsScreen")).then((module) => ({ default: module.SettingsScreen })));

const OVERLAY_TITLES = { settings: "settings.title", painel: "nav.painel" } as const;

function escapeReturnsToProject(event: KeyboardEvent): void {
  if (event.key !== "Escape" || event.ctrlKey || event.metaKey || event.altKey || event.shiftKey) return;
  if (event.isComposing || event.defaultPrevented) return;
  if (uiStore.getState().screen === "project") return;
  if (hasOpenPopup()) return;
  setScreen("project");
}

export function ScreenHost({ children }: { children: ReactNode }) {
  const screen = useUiState((state) => state.screen);
  const covered = screen !== "project";

  useEffect(() => {
    if (!covered) return;
    window.addEventListener("keydown", escapeReturnsToProject);
    return () => window.removeEventListener("keydown", escapeReturnsToProject);
  }, [covered]);

  return (
    <>
      <div
        className="screen-below"
        data-testid="screen-overlay-below"
        inert={covered || undefined}
        aria-hidden={covered ? "true" : undefined}
      >
        {children}
      </div>
      {covered && (
        <div className="screen-overlay bg-app" data-testid="screen-overlay" data-screen={screen} tabIndex={-1}>
          <OverlayScreenHeader title={translate(OVERLAY_TITLES[screen])} />
          <Suspense fallback={null}>
            {screen === "painel" && <PainelScreen />}
            {screen === "settings" && <SettingsScreen />}
          </Suspense>
        </div>
      )}
    </>
  );
}
