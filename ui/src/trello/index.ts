// What the Trello area adds to the window's state; other floors reach the area through here.
import type { TrelloAutomationSlice, TrelloNewCardSlice, TrelloSlice } from "./trello_state";

declare module "../base/store_state" {
  interface StoreState {
    trello: TrelloSlice;
    trelloAutomation: TrelloAutomationSlice;
    trelloNewCard: TrelloNewCardSlice;
  }
}

export { initialTrelloAutomationSlice, initialTrelloNewCardSlice, initialTrelloSlice } from "./trello_state";

// What other areas use.
export { loadFlow } from "./automation_actions";
export { sortedLists } from "./board_model";
export { trelloState } from "./trello_store";
