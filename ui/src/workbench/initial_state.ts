// The window's whole initial state: the ground's slices and every area's, built fresh on each call.
import { initialGroundState, type StoreState } from "../base/store_state";
import { emptySession, initialTabs } from "../conversations";
import { initialPainelSlice } from "../dashboard";
import { initialGitSlice } from "../git";
import { initialTrelloAutomationSlice, initialTrelloNewCardSlice, initialTrelloSlice } from "../trello";

export function initialStoreState(): StoreState {
  return {
    ...initialGroundState(),
    session: emptySession(),
    tabs: initialTabs(),
    git: initialGitSlice(),
    trello: initialTrelloSlice(),
    trelloAutomation: initialTrelloAutomationSlice(),
    trelloNewCard: initialTrelloNewCardSlice(),
    painel: initialPainelSlice(),
  };
}
