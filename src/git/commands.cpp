// The git commands of the table. Bodies stay thin: they read their arguments, call the
// operation of their family and answer its JSON; errors are the operations' texts.
#include "commands/all_commands.h"
#include "git/command_support.h"
#include "git/status_reader.h"

namespace korvane {

std::vector<CommandSpec> git_commands() {
  using namespace param;
  return {
      {"git_add", CommandMode::Sync, {text("root"), texts("paths")}, nullptr},
      {"git_branch_preview", CommandMode::Async, {text("root"), text("branch")}, nullptr},
      {"git_branches", CommandMode::Async, {text("root")}, nullptr},
      {"git_checkout", CommandMode::Sync, {text("root"), text("branch")}, nullptr},
      {"git_checkout_remote", CommandMode::Sync, {text("root"), text("remoteBranch")}, nullptr},
      {"git_commit", CommandMode::Sync, {text("root"), text("message")}, nullptr},
      {"git_commit_amend", CommandMode::Sync, {text("root"), text("message"), boolean("allowPublished")}, nullptr},
      {"git_commit_diff", CommandMode::Async, {text("root"), text("hash"), text("path"), opt_text("old_path")}, nullptr},
      {"git_commit_files", CommandMode::Async, {text("root"), text("hash")}, nullptr},
      {"git_create_branch", CommandMode::Sync, {text("root"), text("name")}, nullptr},
      {"git_delete_branch", CommandMode::Async, {text("root"), text("branch"), boolean("force"), pending_record("step", "DeleteStep")}, nullptr},
      {"git_diff", CommandMode::Async, {text("root"), text("path"), pending_record("mode", "DiffMode")}, nullptr},
      {"git_fetch", CommandMode::Async, {text("root")}, nullptr},
      {"git_log", CommandMode::Async, {text("root"), opt_size("limit"), opt_size("skip")}, nullptr},
      {"git_merge", CommandMode::Async, {text("root"), text("branch")}, nullptr},
      {"git_publish", CommandMode::Async, {text("root")}, nullptr},
      {"git_pull", CommandMode::Async, {text("root")}, nullptr},
      {"git_push", CommandMode::Async, {text("root")}, nullptr},
      {"git_rebase", CommandMode::Async, {text("root")}, nullptr},
      {"git_remove_untracked", CommandMode::Sync, {text("root"), texts("paths")}, nullptr},
      {"git_restore_worktree", CommandMode::Sync, {text("root"), texts("paths")}, nullptr},
      {"git_revert_hunk", CommandMode::Sync, {text("root"), text("path"), pending_record("hunk", "Hunk")}, nullptr},
      {"git_stash", CommandMode::Sync, {text("root")}, nullptr},
      {"git_stash_pop", CommandMode::Sync, {text("root"), text("stash")}, nullptr},
      {"git_status", CommandMode::Async, {text("root")},
       [](CommandContext& c) { return answer_git([&] { return read_status(trimmed_root(c)).to_json(); }); }},
      {"git_sync", CommandMode::Async, {text("root")}, nullptr},
      {"git_unstage", CommandMode::Sync, {text("root"), texts("paths")}, nullptr},
  };
}

}  // namespace korvane
