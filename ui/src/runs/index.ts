// What the runs area offers the areas above it: they reach it through here.
export { RunEstimateView } from "./RunEstimateView";
export { RunStatusBadge } from "./RunStatusBadge";
export { relativeDoc } from "./build_targets";
export { mainProjectOf, worktreePathOf } from "./executions";
export { ACTION_OF, featureDoc, featureFolders, featureStatusOf, nextStepOf } from "./feature_status";
export type { Feature, FeatureAction, HistoryRun, NextStepKind } from "./feature_status";
export { developerLogEntries, displayStatusOf, filterRuns, filterSessions, historyRunOptions, periodStart, runTokens, sessionTokens, specNameOf } from "./history_rows";
export type { HistoryFilters, Period, RunRow, SessionRow } from "./history_rows";
export { parsePhases } from "./parse_phases";
export type { DocumentPhase } from "./parse_phases";
export { currentRunForm, runCommandLine } from "./run_form";
export type { RunForm } from "./run_form";
export type { RunDisplayStatus } from "./run_history";
export { useRunEstimate } from "./use_run_estimate";
