// Starting the `init` conversation from the project base views, and why it cannot start now.
import { startByIntent } from "../../conversations/session_actions";
import { sessionStartBlockedReason } from "../../conversations/session_selectors";
import { useUiState } from "../../base/store";

export function useBaseStart(): { reason: string | null; start: () => void } {
  const reason = useUiState((state) => sessionStartBlockedReason(state, "init"));
  return { reason, start: () => void startByIntent("init") };
}
