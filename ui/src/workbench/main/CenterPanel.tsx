// The workbench's center: the current mode's title and the mode screens. The code and
// conversation hosts stay mounted while a project is open so they keep their state.
import { lazy, Suspense, type ReactNode } from "react";
import { HomeScreen } from "../../home/HomeScreen";
import { lazyPanel, preloadPanels } from "../../base/lazy_panel";
import { PanelActions } from "../layout/PanelActions";
import { effectiveMode } from "../../base/selectors";
import { useUiState } from "../../base/store";
import type { Mode } from "../../base/store_state";
import { translate } from "../../base/translate";
import { WelcomeScreen } from "../welcome/WelcomeScreen";
import { NoGitWarning } from "../../git/NoGitWarning";
import { PanelLoading } from "./PanelLoading";

// The hosts of the code and conversation modes mount hidden as soon as a project is open, so
// their modules load then, after the first screen, instead of with the page's entry.
const CodeModeScreen = lazyPanel(() => import("./CodeModeScreen").then((module) => module.CodeModeScreen), <PanelLoading />);
const DocumentsPanel = lazyPanel(
  () => import("../../conversations/DocumentsPanel").then((module) => module.DocumentsPanel),
  <PanelLoading />,
);
/** Starts loading the hosts that mount with the project, so they are ready when it opens. */
export function preloadModeHosts(): void {
  preloadPanels(CodeModeScreen, DocumentsPanel);
}

const ReviewScreen = lazy(() => import("../../git/ReviewScreen"));
// The build screen is loaded when first shown, keeping it out of the first paint.
const BuildScreen = lazy(() => import("../../runs/BuildScreen").then((module) => ({ default: module.BuildScreen })));

function ModeHost({ mode, current, children }: { mode: Mode; current: Mode; children?: ReactNode }) {
  return (
    <div className="mode-host" data-testid={`mode-host-${mode}`} hidden={mode !== current}>
      {children}
    </div>
  );
}

export function CenterPanel() {
  const mode = useUiState(effectiveMode);
  const project = useUiState((state) => state.project.current);
  const projectKnown = useUiState((state) => state.project.currentKnown);
  const hasProject = project !== null;
  const label = translate(`mode.${mode}`);
  return (
    <section className="center-panel bg-app" aria-label={translate("layout.center")} data-layout-panel="center">
      <header className="center-header border-subtle">
        <h1 className="text-13 font-semibold text-strong" data-testid="mode-screen-title">
          {label}
        </h1>
        <span className="center-header-spacer" />
        <PanelActions panel="center" />
      </header>
      <div
        className="center-body"
        role="region"
        tabIndex={-1}
        aria-label={translate("mode.screen", { mode: label })}
        data-mode-screen={mode}
      >
        {mode === "inicio" && (
          <div className="mode-host" data-testid="mode-host-inicio">
            {/* A window opened on a project shows its home as soon as it hears of it, never the welcome first. */}
            {project !== null ? <HomeScreen project={project.path} /> : projectKnown && <WelcomeScreen />}
          </div>
        )}
        {hasProject && (
          <ModeHost mode="codigo" current={mode}>
            <CodeModeScreen.Component />
          </ModeHost>
        )}
        {hasProject && (
          <ModeHost mode="conversar" current={mode}>
            <DocumentsPanel.Component />
          </ModeHost>
        )}
        {mode === "construir" && hasProject && (
          <div className="mode-host" data-testid="mode-host-construir">
            <Suspense fallback={null}>
              <BuildScreen />
            </Suspense>
          </div>
        )}
        {project !== null && mode === "revisar" && (
          <div className="mode-host" data-testid="mode-host-revisar">
            {project.hasGit ? (
              <Suspense fallback={null}>
                <ReviewScreen key={project.path} root={project.path} />
              </Suspense>
            ) : (
              <NoGitWarning />
            )}
          </div>
        )}
      </div>
    </section>
  );
}
