// How the git area puts a question to the assistant (the commit message of a diff). The
// conversations area sits above git and answers it in a chat tab of its own; the workbench
// installs its answerer at start.
import type { StoreState } from "../base/store_state";

/** The reply's texts once its turn ended well; why there is none; or that it ended without one. */
export type AssistantReply = { texts: string[] } | { reason: string } | { failed: true };

export interface AssistantQuestions {
  /** Why a question cannot be asked now (no engine ready, every tab taken); null when it can. */
  blocker(state: StoreState): string | null;
  /** Asks `prompt` in a new chat tab of the project at `root` and waits for the reply. */
  ask(root: string, prompt: string): Promise<AssistantReply>;
}

let questions: AssistantQuestions | null = null;

export function installAssistantQuestions(next: AssistantQuestions): void {
  questions = next;
}

export function assistantQuestions(): AssistantQuestions {
  if (questions === null) throw new Error("the assistant's questions were not installed");
  return questions;
}
