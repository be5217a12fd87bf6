// Mounted once per window: follows the automation's notices and the window's project, whose
// active card it loads; also installs the new-card step of the core client.
import { useEffect } from "react";
import { listenOwnWindow, subscribeUntilTeardown } from "../base/adapter";
import { installCoreHook } from "../base/core/core_hooks";
import { useUiState } from "../base/store";
import { loadActiveCard, onAutomationOutcome } from "./automation_actions";
import { onNewCardCoreEvent } from "./new_card_actions";
import { setAutomation } from "./trello_store";

export function useTrelloAutomation(): void {
  const project = useUiState((state) => state.project.current?.path ?? null);
  useEffect(() => {
    const stopListening = subscribeUntilTeardown(() => listenOwnWindow("trello://automation", onAutomationOutcome));
    const uninstall = installCoreHook("newCard", onNewCardCoreEvent);
    return () => {
      stopListening();
      uninstall();
    };
  }, []);
  useEffect(() => {
    setAutomation({ warnings: [], writePermissionRequired: false, activeCard: null, activeLoaded: false });
    if (project) void loadActiveCard(project);
  }, [project]);
}
