// The window's shell: starts what the window needs when it mounts (project, preferences, the
// onboarding decision, the start mode) and lays out the bars, banners, screens and the close dialog.
import { useEffect, useState } from "react";
import { endWorkOnCoreDown } from "../../conversations/conversation_end";
import { loadDefaultBuildEngine, resolveEngines } from "../../engines/engine_store";
import { useInitWatch } from "../../home/base/init_watch";
import { subscribeUntilTeardown } from "../adapter";
import { subscribeCore } from "../core/core_client";
import { BannerQueue } from "../banners/BannerQueue";
import { CloseConfirmDialog } from "../dialogs/CloseConfirmDialog";
import { LayoutProvider } from "../layout/LayoutProvider";
import { Workbench } from "../layout/Workbench";
import {
  decideOnboarding,
  loadHideToolCommands,
  loadTechnicalDetails,
  startModeOnLaunch,
} from "../profile";
import { listenProjectOpened, loadCurrentProject, loadRecentProjects } from "../project";
import { StatusBar } from "../statusbar/StatusBar";
import { useUiState } from "../store";
import { TopBar } from "../topbar/TopBar";
import { ProfileOnboarding } from "./ProfileOnboarding";
import { ScreenHost } from "./ScreenHost";

const ignore = () => undefined;

export function MainApp() {
  const [onboarding, setOnboarding] = useState(false);
  const project = useUiState((state) => state.project.current?.path ?? null);
  useInitWatch(project);

  useEffect(() => {
    const stopCore = subscribeCore();
    const stopCoreDown = endWorkOnCoreDown();
    resolveEngines().catch(ignore);
    loadDefaultBuildEngine().catch(ignore);
    return () => {
      stopCore();
      stopCoreDown();
    };
  }, []);

  useEffect(() => {
    let mounted = true;
    const stopProjectOpened = subscribeUntilTeardown(listenProjectOpened);
    loadCurrentProject().catch(ignore);
    loadRecentProjects().catch(ignore);
    loadHideToolCommands().catch(ignore);
    loadTechnicalDetails().catch(ignore);
    decideOnboarding().then((decision) => {
      if (decision === "onboarding" && mounted) setOnboarding(true);
    }, ignore);
    startModeOnLaunch().catch(ignore);
    return () => {
      mounted = false;
      stopProjectOpened();
    };
  }, []);

  return (
    <LayoutProvider>
      <div className="main-column" data-testid="main-app" inert={onboarding || undefined}>
        <TopBar />
        <BannerQueue />
        <main className="main-area">
          <ScreenHost>
            <Workbench />
          </ScreenHost>
        </main>
        <StatusBar />
        <CloseConfirmDialog />
      </div>
      {onboarding && <ProfileOnboarding onDone={() => setOnboarding(false)} />}
    </LayoutProvider>
  );
}
