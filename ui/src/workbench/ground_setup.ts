// What the ground and the lower areas need from the workbench before the window runs: the text
// catalogue, the store's initial state, the areas' steps of the core dispatcher, the project flow,
// how a worktree's run or conversation is shown, the Trello flow that may take a conversation's
// first message and the chat tab that answers git's questions for the assistant. `main.tsx`
// imports this module before any other, so every later module finds them installed.
import "./catalogue";
import { installProjectOpening } from "../base/project_opening";
import { installInitialState } from "../base/store";
import { wireCoreEvents } from "./core_wiring";
import { initialStoreState } from "./initial_state";
import { initGitInCurrentProject, openProject } from "./project_flow";
import { installFirstMessageTaker } from "../conversations/first_message";
import { questionBlockedReason } from "../conversations/session_selectors";
import { openTab, sessionOfTab, switchTab } from "../conversations/tabs";
import { flushRunLog, initialRunFields, resetRunFields } from "../runs/run_model";
import { installAssistantQuestions } from "../git/assistant_question";
import { newCardTakesFirstMessage, sendNewCardFirstMessage } from "../trello/new_card_actions";
import { installExecutionViews } from "../worktrees/execution_views";
import { withDeferredTexts } from "./deferred_texts";

installInitialState(initialStoreState);
wireCoreEvents();
installProjectOpening({ openProject, initGitInCurrentProject });
installExecutionViews({ flushRunLog, initialRunFields, resetRunFields, sessionOfTab, switchTab, openTab });
installFirstMessageTaker({ takes: newCardTakesFirstMessage, send: sendNewCardFirstMessage });
installAssistantQuestions({
  blocker: questionBlockedReason,
  // The asking itself loads on first use, outside the page's entry.
  ask: (root, prompt) =>
    withDeferredTexts(() => import("../conversations/assistant_question")).then((module) => module.askInChatTab(root, prompt)),
});
