// Whether the center shows the conversation's documents in the mode Conversar: shown when the
// session has documents, hidden otherwise, unless the user chose by hand for that session.
import { useEffect } from "react";
import { useOptionalLayout } from "../base/layout/LayoutProvider";
import { visibleOf } from "../base/layout/layout_model";
import { goToMode } from "../base/navigation";
import { effectiveMode } from "../base/selectors";
import { uiStore, useUiState } from "../base/store";

const chosenByHand = new Map<string, boolean>();

export function useDocumentsVisibility(sessionId: string | null, hasDocuments: boolean): { shown: boolean; onToggle: () => void } | null {
  const layout = useOptionalLayout();
  const conversar = useUiState(effectiveMode) === "conversar";
  const controller = layout?.controller ?? null;
  const focused = layout?.focused ?? null;

  useEffect(() => {
    if (!controller || !conversar || focused !== null) return;
    const show = (sessionId ? chosenByHand.get(sessionId) : undefined) ?? hasDocuments;
    if (show) controller.autoShow("center");
    else if (!controller.hideReason("center")) controller.autoHide("center");
  }, [controller, conversar, focused, sessionId, hasDocuments]);

  if (!controller || !conversar || !layout?.layout) return null;
  const shown = visibleOf(layout.layout).center;
  return {
    shown,
    onToggle: () => {
      if (sessionId) chosenByHand.set(sessionId, !shown);
      if (shown) controller.autoHide("center");
      else controller.autoShow("center");
    },
  };
}

/** Shows a document of the conversation in Conversar (the documents panel selects its tab). */
export function openConversationDocument(path: string): void {
  uiStore.setSlice("ui", { artifactPath: path });
  goToMode("conversar");
}
