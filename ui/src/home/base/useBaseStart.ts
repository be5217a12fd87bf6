// Starting the `init` conversation from the project base views, and why it cannot start now.
import { sessionStartBlockedReason, startByIntent } from "../../conversations";
import { useUiState } from "../../base/store";

export function useBaseStart(): { reason: string | null; start: () => void } {
  const reason = useUiState((state) => sessionStartBlockedReason(state, "init"));
  return { reason, start: () => void startByIntent("init") };
}
