// The project screen: the activity bar and four resizable panels (sidebar, the center over the
// terminal, Planejamento), driven to the layout state held by the provider.
import { useCallback, useEffect, useRef } from "react";
import { Group, Panel, Separator, type PanelImperativeHandle } from "react-resizable-panels";
import { CenterPanel } from "../main/CenterPanel";
import { useGlobalShortcuts } from "../shortcuts/useGlobalShortcuts";
import { useUiState } from "../store";
import { translate } from "../translate";
import { designTokens } from "../theme/tokens";
import { ActivityBar } from "./ActivityBar";
import { useLayout } from "./LayoutProvider";
import { MIN_PANEL_SIZES, fitSizes, visibleOf, type EffectiveLayout, type PanelName } from "./layout_model";
import type { PanelDriver } from "./layout_controller";
import { PanelHeader } from "./PanelActions";
import { SidebarPanel } from "./SidebarPanel";
import { useCenterReveal } from "./useCenterReveal";

const RAIL = parseInt(designTokens.size.rail, 10);
const SIZED: readonly PanelName[] = ["sidebar", "planejamento", "terminal"];

type Refs = Record<PanelName | "column", PanelImperativeHandle | null>;

/** Brings the library's panels to a layout: the column first, then each panel, sizes fitted. */
function usePanelDriver(group: React.RefObject<HTMLDivElement | null>, column: React.RefObject<HTMLDivElement | null>) {
  const refs = useRef<Refs>({ sidebar: null, center: null, planejamento: null, terminal: null, column: null });
  const fitted = useRef<Record<PanelName, number>>({ sidebar: 0, center: 0, planejamento: 0, terminal: 0 });

  const driver = useRef<PanelDriver>({
    apply(layout: EffectiveLayout) {
      const visible = visibleOf(layout);
      const width = (group.current?.clientWidth ?? 0) - (visible.planejamento ? 0 : RAIL) - 8;
      const height = (column.current?.clientHeight ?? 0) - 4;
      const sizes = fitSizes(
        { sidebar: layout.sidebar.size, center: layout.center.size, planejamento: layout.planejamento.size, terminal: layout.terminal.size },
        visible,
        width,
        height,
      );
      fitted.current = sizes;
      const panels = refs.current;
      const columnShown = visible.center || visible.terminal;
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
    fittedSize: (panel) => fitted.current[panel],
  });

  const bind = useCallback(
    (name: PanelName | "column") => (handle: PanelImperativeHandle | null) => {
      refs.current[name] = handle;
    },
    [],
  );
  return { driver: driver.current, bind };
}

export function Workbench() {
  const { controller, layout, focused } = useLayout();
  const hasProject = useUiState((state) => state.project.current !== null);
  const group = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const { driver, bind } = usePanelDriver(group, column);
  const loaded = layout !== null;

  useGlobalShortcuts();
  useCenterReveal();

  useEffect(() => {
    if (!loaded) return;
    controller.attachDriver(driver);
    return () => controller.attachDriver(null);
  }, [controller, driver, loaded]);

  if (!layout) {
    return (
      <div className="workbench" data-testid="workbench">
        <div className="workbench-loading text-3" role="status" aria-busy="true">
          {translate("layout.loading")}
        </div>
      </div>
    );
  }

  const report = (panel: PanelName, dependent: () => boolean) => (size: { inPixels: number }) =>
    controller.panelResized(panel, size.inPixels, dependent());
  const showRail = hasProject && layout.planejamento.collapsed && focused === null;

  return (
    <div className="workbench" data-testid="workbench">
      <ActivityBar />
      <Group id="workbench" orientation="horizontal" className="workbench-group" elementRef={group}>
        <Panel
          id="sidebar"
          panelRef={bind("sidebar")}
          collapsible
          collapsedSize={0}
          minSize={MIN_PANEL_SIZES.sidebar}
          defaultSize={layout.sidebar.collapsed ? 0 : layout.sidebar.size}
          groupResizeBehavior="preserve-pixel-size"
          onResize={report("sidebar", () => false)}
          data-layout-panel="sidebar"
          aria-label={translate("layout.sidebar")}
          className="workbench-panel bg-panel"
        >
          <SidebarPanel />
        </Panel>
        <Separator className="workbench-separator" aria-label={translate("layout.separator")} />
        <Panel
          id="column"
          panelRef={bind("column")}
          collapsible
          collapsedSize={0}
          minSize={MIN_PANEL_SIZES.center}
          onResize={report("center", () => false)}
          className="workbench-column"
        >
          <Group id="workbench-center" orientation="vertical" elementRef={column}>
            <Panel
              id="center"
              panelRef={bind("center")}
              collapsible
              collapsedSize={0}
              minSize={MIN_PANEL_SIZES.center}
              className="workbench-panel"
            >
              <CenterPanel />
            </Panel>
            <Separator className="workbench-separator" aria-label={translate("layout.separator")} />
            <Panel
              id="terminal"
              panelRef={bind("terminal")}
              collapsible
              collapsedSize={0}
              minSize={MIN_PANEL_SIZES.terminal}
              defaultSize={layout.terminal.collapsed ? 0 : layout.terminal.size}
              groupResizeBehavior="preserve-pixel-size"
              onResize={report("terminal", () => controller.getSnapshot().layout?.center.collapsed ?? false)}
              data-layout-panel="terminal"
              aria-label={translate("layout.terminal")}
              className="workbench-panel bg-sunken"
            >
              <PanelHeader title={translate("layout.terminal")} panel="terminal" />
            </Panel>
          </Group>
        </Panel>
        <Separator className="workbench-separator" aria-label={translate("layout.separator")} />
        <Panel
          id="planejamento"
          panelRef={bind("planejamento")}
          collapsible
          collapsedSize={0}
          minSize={MIN_PANEL_SIZES.planejamento}
          defaultSize={layout.planejamento.collapsed ? 0 : layout.planejamento.size}
          groupResizeBehavior="preserve-pixel-size"
          onResize={report("planejamento", () => false)}
          data-layout-panel="planejamento"
          aria-label={translate("layout.planejamento")}
          className="workbench-panel bg-panel"
        >
          {hasProject && <PanelHeader title={translate("layout.planejamento")} panel="planejamento" />}
        </Panel>
      </Group>
      {showRail && <PlanejamentoRail onExpand={() => controller.reveal("planejamento")} />}
    </div>
  );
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
