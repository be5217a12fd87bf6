// What the dashboard area adds to the window's state; other floors reach the area through here.
import type { PainelSlice } from "./painel_slice";

declare module "../base/store_state" {
  interface StoreState {
    painel: PainelSlice;
  }
}

export { initialPainelSlice } from "./painel_slice";
