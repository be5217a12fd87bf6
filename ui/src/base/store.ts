// The window's one store: a state object of named slices and one list of subscribers. Every set
// notifies every subscriber, synchronously and in subscription order, whether or not anything
// changed; components compare what they select by identity (`useUiState`).
import { useSyncExternalStore } from "react";
import { initialStoreState, type SliceName, type StoreState } from "./store_state";

type Patch<T> = Partial<T> | ((current: T) => Partial<T>);

export interface UiStore {
  getState(): StoreState;
  setState(patch: Patch<StoreState>): void;
  setSlice<K extends SliceName>(name: K, patch: Patch<StoreState[K]>): void;
  subscribe(listener: () => void): () => void;
  reset(): void;
}

export function createUiStore(initial: StoreState = initialStoreState()): UiStore {
  let state = initial;
  const listeners: Array<() => void> = [];

  const notify = () => {
    for (const listener of [...listeners]) listener();
  };

  return {
    getState: () => state,
    setState(patch) {
      const fields = typeof patch === "function" ? patch(state) : patch;
      state = { ...state, ...fields };
      notify();
    },
    setSlice(name, patch) {
      const slice = state[name];
      const fields = typeof patch === "function" ? patch(slice) : patch;
      state = { ...state, [name]: { ...slice, ...fields } };
      notify();
    },
    subscribe(listener) {
      const entry = () => listener();
      listeners.push(entry);
      return () => {
        const index = listeners.indexOf(entry);
        if (index >= 0) listeners.splice(index, 1);
      };
    },
    reset() {
      state = initialStoreState();
      notify();
    },
  };
}

/** The store of this window. */
export const uiStore: UiStore = createUiStore();

/** Redraws the component when the selected value changes identity. Selectors build no new objects. */
export function useUiState<T>(selector: (state: StoreState) => T, store: UiStore = uiStore): T {
  return useSyncExternalStore(
    store.subscribe,
    () => selector(store.getState()),
    () => selector(store.getState()),
  );
}
