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
