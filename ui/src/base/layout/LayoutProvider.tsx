// Holds the window's layout state for the whole shell and offers it through `useLayout`.
import { createContext, useContext, useEffect, useState, useSyncExternalStore, type ReactNode } from "react";
import { setScreen } from "../navigation";
import { uiStore } from "../store";
import { DragTracker } from "./resize_reports";
import { LayoutController, type LayoutSnapshot } from "./layout_controller";
import type { PanelName } from "./layout_model";

export interface LayoutValue extends LayoutSnapshot {
  controller: LayoutController;
}

const LayoutContext = createContext<LayoutController | null>(null);

function panelOf(element: EventTarget | null): PanelName | null {
  const panel = (element as Element | null)?.closest?.("[data-layout-panel]");
  return (panel?.getAttribute("data-layout-panel") as PanelName | null) ?? null;
}

export function LayoutProvider({ children }: { children: ReactNode }) {
  const [controller] = useState(() => {
    const drag = new DragTracker();
    const created = new LayoutController(uiStore.getState().ui.mode, {
      hasProject: () => uiStore.getState().project.current !== null,
      showProjectScreen: () => {
        if (uiStore.getState().screen !== "project") setScreen("project");
      },
      userDrag: () => drag.active(),
    });
    return { created, drag };
  });

  useEffect(() => {
    const { created, drag } = controller;
    const detachDrag = drag.attach();
    void created.load();
    let mode = uiStore.getState().ui.mode;
    let hasProject = uiStore.getState().project.current !== null;
    const stopStore = uiStore.subscribe(() => {
      const state = uiStore.getState();
      if (state.ui.mode !== mode) {
        mode = state.ui.mode;
        created.syncMode(mode);
      }
      const nowHasProject = state.project.current !== null;
      if (nowHasProject !== hasProject) {
        hasProject = nowHasProject;
        created.syncProject();
      }
    });
    const onFocusIn = (event: FocusEvent) => created.noteFocusedPanel(panelOf(event.target));
    document.addEventListener("focusin", onFocusIn);
    window.addEventListener("pagehide", created.flush);
    return () => {
      detachDrag();
      stopStore();
      document.removeEventListener("focusin", onFocusIn);
      window.removeEventListener("pagehide", created.flush);
      created.flush();
    };
  }, [controller]);

  return <LayoutContext.Provider value={controller.created}>{children}</LayoutContext.Provider>;
}

/** The layout controller and its current snapshot; fails outside `LayoutProvider`. */
export function useLayout(): LayoutValue {
  const controller = useContext(LayoutContext);
  if (!controller) throw new Error("useLayout precisa estar dentro de <LayoutProvider>.");
  return useLayoutSnapshot(controller);
}

/** The layout when a provider is present, else null (for components that may live outside). */
export function useOptionalLayout(): LayoutValue | null {
  const controller = useContext(LayoutContext);
  const snapshot = useSyncExternalStore(
    controller?.subscribe ?? noSubscription,
    controller?.getSnapshot ?? noSnapshot,
  );
  return controller && snapshot ? { ...snapshot, controller } : null;
}

function useLayoutSnapshot(controller: LayoutController): LayoutValue {
  const snapshot = useSyncExternalStore(controller.subscribe, controller.getSnapshot);
  return { ...snapshot, controller };
}

const noSubscription = () => () => undefined;
const noSnapshot = () => null;
