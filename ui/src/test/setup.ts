// The window's catalogue, initial state, core dispatcher steps and project flow, as the page installs them;
// a test renders lazily loaded modules without their loaders, so the deferred texts are installed too.
import "../workbench/ground_setup";
import { addCatalogueTexts } from "../base/catalogue";
import { deferredCatalogue } from "../workbench/deferred_catalogue";
import { afterEach } from "vitest";
import { cleanup, configure } from "@testing-library/react";
import { historyCache } from "../history/history_cache";
import { metricsCache } from "../history/metrics_cache";
import { installBridge } from "../base/bridge";

// Screens load their modules lazily: on a busy machine the first import of one can take more
// than the default second, so waits allow five.
configure({ asyncUtilTimeout: 5_000 });
addCatalogueTexts(deferredCatalogue);

afterEach(() => {
  cleanup();
  installBridge(null);
  historyCache.clear();
  metricsCache.clear();
});
