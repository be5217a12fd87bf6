import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";
import { historyCache } from "../history/history_cache";
import { metricsCache } from "../history/metrics_cache";
import { installBridge } from "../shell/bridge";

afterEach(() => {
  cleanup();
  installBridge(null);
  historyCache.clear();
  metricsCache.clear();
});
