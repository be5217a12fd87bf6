// The texts only lazily loaded modules use travel in a chunk of their own, out of the page's
// entry. A loader of such a module goes through `withDeferredTexts`: both chunks load at once and
// the module comes back only once the texts are in the catalogue, so it never renders without them.
import { addCatalogueTexts } from "../base/catalogue";

let installing: Promise<void> | null = null;

function installDeferredTexts(): Promise<void> {
  installing ??= import("./deferred_catalogue").then(
    (module) => addCatalogueTexts(module.deferredCatalogue),
    (error: unknown) => {
      // A failed load is tried again by the next loader instead of failing every later one.
      installing = null;
      throw error;
    },
  );
  return installing;
}

/** Loads a module together with the deferred texts; resolves once both are in place. */
export function withDeferredTexts<T>(load: () => Promise<T>): Promise<T> {
  return Promise.all([installDeferredTexts(), load()]).then(([, module]) => module);
}
