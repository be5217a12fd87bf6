// The project screen once its layout is known: the activity bar and four resizable panels
// (sidebar, the center over the terminal, Planejamento), driven to the layout state held by the
// provider. Loaded apart from the page's entry: the workbench shows its loading line until then.
import { useCallback, useEffect, useRef } from "react";
import { Group, Panel, Separator, type GroupImperativeHandle, type PanelImperativeHandle } from "react-resizable-panels";
import { ConversationPanel } from "../../conversations/ConversationPanel";
import { NewCardModeBanner, NewCardPreview } from "../../trello/NewCardPanels";
import { resolveEngines } from "../../engines/engine_store";
import { lazyPanel, preloadPanels } from "../../base/lazy_panel";
import { CenterPanel, preloadModeHosts } from "../main/CenterPanel";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { designTokens } from "../../base/theme/tokens";
import { ActivityBar } from "./ActivityBar";
import { useLayout } from "../../base/layout/LayoutProvider";
import {
  MIN_PANEL_SIZES,
  fitSizes,
  visibleOf,
  type EffectiveLayout,
  type PanelName,
  type PanelSizes,
  type Visible,
} from "../../base/layout/layout_model";
import type { PanelDriver } from "../../base/layout/layout_controller";
import { PanelHeader } from "./PanelActions";
import { preloadFilesView, SidebarPanel } from "./SidebarPanel";
import { WorkbenchLoading } from "./WorkbenchLoading";

// The terminal pane starts nothing before it is first shown; its module loads once the panels are
// drawn and shows the pane's empty body meanwhile.
const TerminalPanel = lazyPanel(
  () => import("../../terminal/TerminalPanel").then((module) => module.TerminalPanel),
  <div className="terminal-panel" />,
);

/**
 * Starts loading the panels that mount as soon as a project is open, once these panels are
 * drawn: the first screen comes before them, and in a mode that shows them they replace their
 * loading line soon after.
 */
function preloadProjectPanels(): void {
  preloadPanels(TerminalPanel);
  preloadModeHosts();
  preloadFilesView();
}

const RAIL = parseInt(designTokens.size.rail, 10);
const SIZED: readonly PanelName[] = ["sidebar", "planejamento", "terminal"];

type Refs = Record<PanelName | "column", PanelImperativeHandle | null>;

/**
 * Brings the library's panels to a layout: the column first, then each panel, sizes fitted. While
 * the column is hidden the horizontal group is set in one step, so the free width goes to the
 * filling panel rather than wherever the component would put it.
 */
function usePanelDriver(workbench: React.RefObject<HTMLDivElement | null>, column: React.RefObject<HTMLDivElement | null>) {
  const refs = useRef<Refs>({ sidebar: null, center: null, planejamento: null, terminal: null, column: null });
  const group = useRef<GroupImperativeHandle | null>(null);

  const driver = useRef<PanelDriver>({
    apply(layout: EffectiveLayout) {
      const visible = visibleOf(layout);
      // The workbench less the activity bar, the Planejamento rail while it is collapsed, and
      // the two separators.
      const width = (workbench.current?.clientWidth ?? 0) - RAIL - (visible.planejamento ? 0 : RAIL) - 8;
      const height = (column.current?.clientHeight ?? 0) - 4;
      const sizes = fitSizes(
        { sidebar: layout.sidebar.size, center: layout.center.size, planejamento: layout.planejamento.size, terminal: layout.terminal.size },
        visible,
        width,
        height,
      );
      const panels = refs.current;
      const columnShown = visible.center || visible.terminal;
      const columnEmpty = !panels.column || panels.column.getSize().inPixels <= 0;
      if ((!columnShown || columnEmpty) && width > 0 && group.current) {
        group.current.setLayout(shareOfGroup(sizes, visible, width, columnShown));
        if (!columnShown) return;
      }
      if (panels.column) {
        if (!columnShown && !panels.column.isCollapsed()) panels.column.collapse();
        if (columnShown && panels.column.isCollapsed()) panels.column.expand();
      }
      for (const panel of ["sidebar", "planejamento", "center", "terminal"] as const) {
        const handle = panels[panel];
        if (!handle) continue;
        if (layout[panel].collapsed) {
          if (!handle.isCollapsed()) handle.collapse();
          continue;
        }
        if (handle.isCollapsed()) handle.expand();
        if (SIZED.includes(panel)) handle.resize(sizes[panel]);
      }
    },
  });

  const bind = useCallback(
    (name: PanelName | "column") => (handle: PanelImperativeHandle | null) => {
      refs.current[name] = handle;
    },
    [],
  );
  return { driver: driver.current, bind, group };
}

/** The horizontal group's shares, in percent of the width; a shown column takes what the side panels leave. */
function shareOfGroup(sizes: PanelSizes, visible: Visible, width: number, columnShown: boolean): Record<string, number> {
  const share = (panel: "sidebar" | "planejamento") => (visible[panel] ? (sizes[panel] / width) * 100 : 0);
  const sidebar = share("sidebar");
  const planejamento = share("planejamento");
  return { sidebar, column: columnShown ? 100 - sidebar - planejamento : 0, planejamento };
}

/**
 * The panels, mounted once the layout and the start mode are known. The layout they mount with
 * gives their first sizes; later changes reach them through the driver.
 */
export function WorkbenchPanels() {
  const { controller, layout, focused } = useLayout();
  const hasProject = useUiState((state) => state.project.current !== null);
  const workbench = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const { driver, bind, group } = usePanelDriver(workbench, column);
  const first = useRef<EffectiveLayout | null>(layout);

  useEffect(() => preloadProjectPanels(), []);
  useEffect(() => {
    controller.attachDriver(driver);
    return () => controller.attachDriver(null);
  }, [controller, driver]);

  // The workbench mounts the panels only once the layout is known.
  if (!layout) return <WorkbenchLoading />;

  const report = (panel: PanelName, dependent: () => boolean) => (size: { inPixels: number }) =>
    controller.panelResized(panel, size.inPixels, dependent());
  /** The props of a panel that keeps its pixel size when the window resizes. */
  const sized = (panel: "sidebar" | "terminal" | "planejamento", dependent: () => boolean = () => false) => ({
    id: panel,
    panelRef: bind(panel),
    collapsible: true,
    collapsedSize: 0,
    minSize: MIN_PANEL_SIZES[panel],
    defaultSize: initialSize(first.current, panel),
    groupResizeBehavior: "preserve-pixel-size" as const,
    onResize: report(panel, dependent),
    "data-layout-panel": panel,
    "aria-label": translate(`layout.${panel}`),
    tabIndex: -1,
  });
  /**
   * The class of a panel's body. A collapsed panel keeps its contents mounted (the mode screens keep
   * their state) but hides them, so their buttons take no keyboard focus and are not read out.
   */
  const body = (panel: PanelName, background = "") =>
    ["workbench-panel", background, layout[panel].collapsed ? "workbench-panel-collapsed" : ""].filter(Boolean).join(" ");
  const separator = (axis: "x" | "y") => (
    <Separator className={`workbench-separator separator-${axis}`} aria-label={translate("layout.separator")} />
  );
  const showRail = hasProject && layout.planejamento.collapsed && focused === null;
  // A hidden column lies at zero width between the sidebar and Planejamento, so a drag of the
  // separators there would try to open it: nothing moves under half its minimum width, and a longer
  // drag brings the center back. While hidden it takes no part in drags (no minimum, not
  // collapsible, fixed), and the drag moves the sidebar and Planejamento against each other.
  const columnHidden = layout.center.collapsed && layout.terminal.collapsed;

  return (
    <div className="workbench" data-testid="workbench" ref={workbench}>
      <ActivityBar />
      <Group id="workbench" orientation="horizontal" className="workbench-group" groupRef={group}>
        <Panel {...sized("sidebar")} className={body("sidebar", "bg-panel")}>
          <SidebarPanel />
        </Panel>
        {separator("x")}
        <Panel
          id="column"
          panelRef={bind("column")}
          collapsible={!columnHidden}
          collapsedSize={0}
          minSize={columnHidden ? 0 : MIN_PANEL_SIZES.center}
          disabled={columnHidden}
          onResize={report("center", () => false)}
          className="workbench-column"
        >
          <Group id="workbench-center" orientation="vertical" elementRef={column}>
            <Panel id="center" panelRef={bind("center")} collapsible collapsedSize={0} minSize={MIN_PANEL_SIZES.center} className={body("center")}>
              <CenterPanel />
            </Panel>
            {separator("y")}
            <Panel
              {...sized("terminal", () => controller.getSnapshot().layout?.center.collapsed ?? false)}
              className={body("terminal", "bg-sunken")}
            >
              <PanelHeader title={translate("layout.terminal")} panel="terminal" />
              <TerminalPanel.Component onRequestEnded={checkEnginesAgain} />
            </Panel>
          </Group>
        </Panel>
        {separator("x")}
        <Panel {...sized("planejamento")} className={body("planejamento", "bg-panel")}>
          {hasProject && <PanelHeader title={translate("layout.planejamento")} panel="planejamento" />}
          <ConversationPanel belowLog={<NewCardPreview />} aboveComposer={<NewCardModeBanner />} />
        </Panel>
      </Group>
      {showRail && <PlanejamentoRail onExpand={() => controller.reveal("planejamento")} />}
    </div>
  );
}

/** A request tab's end (an install or a login) checks the assistants again. */
function checkEnginesAgain(): void {
  resolveEngines().catch(() => undefined);
}

function initialSize(layout: EffectiveLayout | null, panel: PanelName): number {
  return !layout || layout[panel].collapsed ? 0 : layout[panel].size;
}

function PlanejamentoRail({ onExpand }: { onExpand: () => void }) {
  const label = translate("layout.planejamento.expand");
  return (
    <button
      type="button"
      className="planejamento-rail bg-rail border-subtle"
      data-testid="planejamento-rail"
      aria-label={label}
      title={label}
      onClick={onExpand}
    >
      <span className="planejamento-rail-text text-12 text-2">{translate("area.planejamento")}</span>
    </button>
  );
}
