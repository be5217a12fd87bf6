// Each increment of `ui.centerReveal` shows the center when the layout is in the current mode.
import { useEffect, useRef } from "react";
import { uiStore, useUiState } from "../../base/store";
import { useLayout } from "../../base/layout/LayoutProvider";

export function useCenterReveal(): void {
  const { controller } = useLayout();
  const reveal = useUiState((state) => state.ui.centerReveal);
  const seen = useRef(reveal);
  useEffect(() => {
    if (reveal === seen.current) return;
    seen.current = reveal;
    const snapshot = controller.getSnapshot();
    if (snapshot.layout && snapshot.mode === uiStore.getState().ui.mode && snapshot.layout.center.collapsed) {
      controller.show("center");
    }
  }, [controller, reveal]);
}
