// The project screen: the window-wide keys and the project's git watch from the first screen on,
// then the panels once the layout and the start mode are known. The panels' module loads apart
// from the page's entry: the page starts loading it right after it starts, while the layout, the
// project and the start mode are being read.
import { useProjectGitWatch } from "../../git/useProjectGitWatch";
import { lazyPanel } from "../../base/lazy_panel";
import { useGlobalShortcuts } from "../shortcuts/useGlobalShortcuts";
import { useUiState } from "../../base/store";
import { useLayout } from "../../base/layout/LayoutProvider";
import { useCenterReveal } from "./useCenterReveal";
import { WorkbenchLoading } from "./WorkbenchLoading";
import { withDeferredTexts } from "../deferred_texts";

const WorkbenchPanels = lazyPanel(
  () => withDeferredTexts(() => import("./WorkbenchPanels")).then((module) => module.WorkbenchPanels),
  <WorkbenchLoading />,
);

/** Loads the panels' module; resolves once a workbench would draw them at once. */
export function preloadWorkbenchPanels(): Promise<unknown> {
  return WorkbenchPanels.preload();
}

export function Workbench() {
  const { layout } = useLayout();
  // The window starts in the code mode and switches to the user's start mode once it is read,
  // just after the project is asked for: the panels wait for it, so the first screen drawn is the
  // one the user stays on, not the code mode's for a moment.
  const startModeKnown = useUiState((state) => state.ui.startMode !== null);
  const loaded = layout !== null && startModeKnown;

  useGlobalShortcuts();
  useCenterReveal();
  useProjectGitWatch();

  return loaded ? <WorkbenchPanels.Component /> : <WorkbenchLoading />;
}
