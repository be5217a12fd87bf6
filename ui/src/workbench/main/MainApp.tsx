// The window's shell: starts what the window needs when it mounts (project, preferences, the
// onboarding decision, the start mode) and lays out the bars, banners, screens and the close dialog.
import { useEffect, useState } from "react";
import { endWorkOnCoreDown } from "../../conversations/conversation_end";
import { applyDefaultBuildEngine, refreshKeySaved } from "../../engines/engine_settings";
import { loadDefaultBuildEngine, resolveEngines } from "../../engines/engine_store";
import { applyNotificationPrefsChange, loadNotificationPrefs, NOTIFICATION_PREFS_KEY } from "../../notifications/notification_prefs";
import { startNotifications } from "../../notifications/notification_wiring";
import { useInitWatch } from "../../home/base/init_watch";
import { startRunLockPoll } from "../../runs/run_lock_poll";
import { installRunModel } from "../../runs/run_model";
import { subscribeUntilTeardown } from "../../base/adapter";
import { subscribeCore } from "../../base/core/core_client";
import { BannerQueue } from "../banners/BannerQueue";
import { CloseConfirmDialog } from "./CloseConfirmDialog";
import { LayoutProvider } from "../../base/layout/LayoutProvider";
import { Workbench } from "../layout/Workbench";
import {
  decideOnboarding,
  loadHideToolCommands,
  loadTechnicalDetails,
  startModeOnLaunch,
} from "../../base/profile";
import { followPreferenceChanges } from "../../base/preferences";
import { listenProjectOpened, loadCurrentProject, loadRecentProjects } from "../project";
import { StatusBar } from "../statusbar/StatusBar";
import { useAreaFocus } from "../shortcuts/useAreaFocus";
import { useUiState } from "../../base/store";
import { TopBar } from "../topbar/TopBar";
import { ProfileOnboarding } from "./ProfileOnboarding";
import { ScreenHost } from "./ScreenHost";
import { UnsavedChangesDialog } from "../../workspace/UnsavedChangesDialog";
import { useUnsavedReport } from "../../workspace/useUnsavedReport";
import { installWorktreeNotices } from "../../worktrees/worktree_notices";
import { WorktreeNoticeStack } from "../../worktrees/WorktreeNoticeStack";

const ignore = () => undefined;

export function MainApp() {
  const [onboarding, setOnboarding] = useState(false);
  useUnsavedReport();
  const project = useUiState((state) => state.project.current?.path ?? null);
  useInitWatch(project);
  useAreaFocus();

  useEffect(() => {
    const stopRunModel = installRunModel();
    const stopWorktreeNotices = installWorktreeNotices();
    const stopCore = subscribeCore();
    const stopCoreDown = endWorkOnCoreDown();
    const stopLockPoll = startRunLockPoll();
    const stopNotifications = startNotifications();
    const stopPrefs = followPreferenceChanges({
      [NOTIFICATION_PREFS_KEY]: applyNotificationPrefsChange,
      "construir.default_engine": applyDefaultBuildEngine,
    });
    resolveEngines().catch(ignore);
    refreshKeySaved().catch(ignore);
    loadDefaultBuildEngine().catch(ignore);
    loadNotificationPrefs().catch(ignore);
    return () => {
      stopCore();
      stopCoreDown();
      stopLockPoll();
      stopRunModel();
      stopWorktreeNotices();
      stopNotifications();
      stopPrefs();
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
        <UnsavedChangesDialog />
        <WorktreeNoticeStack />
      </div>
      {onboarding && <ProfileOnboarding onDone={() => setOnboarding(false)} />}
    </LayoutProvider>
  );
}
