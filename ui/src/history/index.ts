// What the history area offers the areas above it: they reach it through here.
export { deleteConversation } from "./conversation_delete";
export { useHistory } from "./history_cache";
export { useMetrics, useRunSamples } from "./metrics_cache";
export type { MetricsDataset, RunSample } from "./metrics_cache";
