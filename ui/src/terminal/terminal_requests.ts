// The queue of command lines other screens ask the terminal panel to run (an assistant's
// install or login); the panel turns each into a tab and drops it from the queue.
import { uiStore } from "../base/store";

export interface TerminalRequest {
  id: number;
  cmd: string;
  title: string;
  engine?: string;
}

export function queueTerminalRequest(cmd: string, title: string, engine?: string): TerminalRequest {
  const { nextId } = uiStore.getState().terminal;
  const request: TerminalRequest = engine === undefined ? { id: nextId, cmd, title } : { id: nextId, cmd, title, engine };
  uiStore.setSlice("terminal", (terminal) => ({ requests: [...terminal.requests, request], nextId: terminal.nextId + 1 }));
  return request;
}

export function dropTerminalRequest(id: number): void {
  uiStore.setSlice("terminal", (terminal) => ({
    requests: (terminal.requests as TerminalRequest[]).filter((request) => request.id !== id),
  }));
}

export function terminalRequests(requests: unknown[]): TerminalRequest[] {
  return requests as TerminalRequest[];
}
