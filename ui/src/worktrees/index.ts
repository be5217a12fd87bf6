// What the worktrees area offers the areas above it: they reach it through here.
export { SeparateCopyOption } from "./SeparateCopyOption";
export { WorktreeBanner } from "./WorktreeBanner";
export { showMainTree } from "./worktree_executions";
export { worktreeUnavailableReason } from "./worktree_rules";
export { startRunInWorktree, startSessionInWorktree } from "./worktree_start";
