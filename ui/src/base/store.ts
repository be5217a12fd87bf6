// The window's one store: a state object of named slices and one list of subscribers. Every set
// notifies every subscriber, synchronously and in subscription order, whether or not anything
// changed; components compare what they select by identity (`useUiState`). The state's initial
// values come from the workbench, which knows every area's slices (`installInitialState`).
import { useSyncExternalStore } from "react";
import type { SliceName, StoreState } from "./store_state";

type Patch<T> = Partial<T> | ((current: T) => Partial<T>);

export interface UiStore {
  getState(): StoreState;
  setState(patch: Patch<StoreState>): void;
  setSlice<K extends SliceName>(name: K, patch: Patch<StoreState[K]>): void;
  subscribe(listener: () => void): () => void;
  reset(): void;
}

let initialState: (() => StoreState) | null = null;

/** Sets where every store's initial and reset state comes from; the workbench does so before first use. */
export function installInitialState(factory: () => StoreState): void {
  initialState = factory;
}

function initialStoreState(): StoreState {
  if (!initialState) throw new Error("estado inicial da janela não instalado");
  return initialState();
}

/** A store over `initial`, or over the installed initial state from its first read on. */
export function createUiStore(initial?: StoreState): UiStore {
  let held: StoreState | null = initial ?? null;
  const current = (): StoreState => (held ??= initialStoreState());
  const listeners: Array<() => void> = [];

  const notify = () => {
    for (const listener of [...listeners]) listener();
  };

  return {
    getState: current,
    setState(patch) {
      const state = current();
      const fields = typeof patch === "function" ? patch(state) : patch;
      held = { ...state, ...fields };
      notify();
    },
    setSlice(name, patch) {
      const state = current();
      const slice = state[name];
      const fields = typeof patch === "function" ? patch(slice) : patch;
      held = { ...state, [name]: { ...slice, ...fields } };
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
      held = initialStoreState();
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
