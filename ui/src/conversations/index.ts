// What the conversations area adds to the window's state; other floors reach the area through here.
import type { SessionState, TabsSlice } from "./session_state";

declare module "../base/store_state" {
  interface StoreState {
    /** The active conversation tab's session. */
    session: SessionState;
    tabs: TabsSlice;
  }
}

export { emptySession, initialTabs } from "./session_state";

// What other areas use.
export { baseCause, baseStepTitle, baseSummary, defaultInitSteps, nextInitStepIndex, readInitSteps, stripText } from "./base_summary";
export type { InitStep } from "./base_summary";
export { MarkdownView } from "./markdown/MarkdownView";
export { endSession, startByIntent, startSession } from "./session_actions";
export { sessionStartBlockedReason } from "./session_selectors";
export { switchTab } from "./tabs";
export { newConversationBlockedReason, showStartComposer } from "./start_screen";
