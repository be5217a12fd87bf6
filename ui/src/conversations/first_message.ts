// A flow of another area may take a new conversation's first chat message for itself (a Trello
// card prepared with the assistant); the workbench installs it. Without one, the message starts
// a chat.
import type { StoreState } from "../base/store_state";

export interface FirstMessageTaker {
  /** Whether the flow takes the first chat message in this state. */
  takes(state: StoreState): boolean;
  /** Sends the message into the flow; answers whether it started. */
  send(text: string): Promise<boolean>;
}

let taker: FirstMessageTaker = { takes: () => false, send: async () => false };

export function installFirstMessageTaker(next: FirstMessageTaker): void {
  taker = next;
}

export function firstMessageTaker(): FirstMessageTaker {
  return taker;
}
