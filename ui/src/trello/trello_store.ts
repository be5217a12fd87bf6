// Small helpers over the window store for the Trello slices.
import { uiStore } from "../base/store";
import type { TrelloAutomationSlice, TrelloSlice } from "./trello_state";

export function trelloState(): TrelloSlice {
  return uiStore.getState().trello;
}

export function setTrello(patch: Partial<TrelloSlice> | ((current: TrelloSlice) => Partial<TrelloSlice>)): void {
  uiStore.setSlice("trello", patch);
}

export function setAutomation(
  patch: Partial<TrelloAutomationSlice> | ((current: TrelloAutomationSlice) => Partial<TrelloAutomationSlice>),
): void {
  uiStore.setSlice("trelloAutomation", patch);
}

export function currentProjectPath(): string | null {
  return uiStore.getState().project.current?.path ?? null;
}
