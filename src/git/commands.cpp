// The git commands of the table. Bodies stay thin: they read their arguments, call the
// operation of their family and answer its JSON; errors are the operations' texts.
#include "commands/all_commands.h"
#include "git/branch_delete.h"
#include "git/branches_reader.h"
#include "git/command_records.h"
#include "git/command_support.h"
#include "git/diff_reader.h"
#include "git/hunk_revert.h"
#include "git/log_reader.h"
#include "git/merge_rebase.h"
#include "git/remote_ops.h"
#include "git/stash_checkout.h"
#include "git/staging.h"
#include "git/status_reader.h"

namespace korvane {

// Builds the command table afresh on each call and returns it by value. A row holds the command's
// name, its mode, the declared parameters and a handler. The handler reads its arguments back by
// the declared names and kinds, so a change to one side must be made on the other:
// opt_text("old_path") in the list is read by c.opt_text("old_path") in the body. Arguments are
// read inside the inner lambda, so an exception from reading one reaches answer_git just like one
// from the git operation.
std::vector<CommandSpec> git_commands() {
  using namespace param;
  // The rows stand in alphabetical order of their names. The mode does not tell reading from
  // writing: git_delete_branch and git_merge are Async just like git_status. The inner lambdas
  // capture by reference, so they must run before their handler returns. Where an operation gives
  // no result, the lambda returns nullptr, so there is still a value to answer with.
  return {
      {"git_add", CommandMode::Sync, {text("root"), texts("paths")},
       [](CommandContext& c) { return answer_git([&] { git_add_paths(trimmed_root(c), c.texts("paths")); return nullptr; }); }},
      {"git_branch_preview", CommandMode::Async, {text("root"), text("branch")},
       [](CommandContext& c) { return answer_git([&] { return preview_branch(trimmed_root(c), c.text("branch")); }); }},
      {"git_branches", CommandMode::Async, {text("root")},
       [](CommandContext& c) { return answer_git([&] { return read_branches(trimmed_root(c)).to_json(); }); }},
      {"git_checkout", CommandMode::Sync, {text("root"), text("branch")},
       [](CommandContext& c) { return answer_git([&] { checkout_branch(trimmed_root(c), c.text("branch")); return nullptr; }); }},
      {"git_checkout_remote", CommandMode::Sync, {text("root"), text("remoteBranch")},
       [](CommandContext& c) { return answer_git([&] { return checkout_remote_branch(trimmed_root(c), c.text("remoteBranch")); }); }},
      {"git_commit", CommandMode::Sync, {text("root"), text("message")},
       [](CommandContext& c) { return answer_git([&] { return git_commit_staged(trimmed_root(c), c.text("message")); }); }},
      {"git_commit_amend", CommandMode::Sync, {text("root"), text("message"), boolean("allowPublished")},
       [](CommandContext& c) {
         // The flag goes on unchanged; the handler itself does not look at whether the last commit
         // was published.
         return answer_git([&] { return git_amend_last_commit(trimmed_root(c), c.text("message"), c.boolean("allowPublished")); });
       }},
      {"git_commit_diff", CommandMode::Async, {text("root"), text("hash"), text("path"), opt_text("old_path")},
       [](CommandContext& c) {
         // A renamed file needs both names: with path b.txt and old_path a.txt, the text before
         // comes from a.txt in the parent commit. Without old_path, both sides are read under
         // path.
         return answer_git([&] { return read_commit_diff(trimmed_root(c), c.text("hash"), c.text("path"), c.opt_text("old_path")).to_json(); });
       }},
      {"git_commit_files", CommandMode::Async, {text("root"), text("hash")},
       [](CommandContext& c) { return answer_git([&] { return to_json(read_commit_files(trimmed_root(c), c.text("hash"))); }); }},
      {"git_create_branch", CommandMode::Sync, {text("root"), text("name")},
       [](CommandContext& c) { return answer_git([&] { return create_branch(trimmed_root(c), c.text("name")); }); }},
      {"git_delete_branch", CommandMode::Async, {text("root"), text("branch"), boolean("force"), record<DeleteStep>("step", "DeleteStep")},
       [](CommandContext& c) {
         // The handler does not judge how force and step combine; a rule about that belongs in
         // delete_branch, not here.
         return answer_git([&] { return delete_branch(trimmed_root(c), c.text("branch"), c.boolean("force"), c.record<DeleteStep>("step")); });
       }},
      {"git_diff", CommandMode::Async, {text("root"), text("path"), record<DiffMode>("mode", "DiffMode")},
       [](CommandContext& c) {
         // The mode picks the two sides compared: HEAD and index for Staged, index and working
         // file for Unstaged, nothing and working file for Untracked.
         return answer_git([&] { return read_worktree_diff(trimmed_root(c), c.text("path"), c.record<DiffMode>("mode")).to_json(); });
       }},
      {"git_fetch", CommandMode::Async, {text("root")},
       [](CommandContext& c) { return answer_git([&] { return fetch_current(trimmed_root(c)); }); }},
      {"git_log", CommandMode::Async, {text("root"), opt_size("limit"), opt_size("skip")},
       [](CommandContext& c) {
         // This body needs a loop because read_log gives a list of entries, each turned into JSON
         // on its own.
         return answer_git([&] {
           // Starting from an explicit array makes an empty log answer [], where a
           // default-constructed JSON value would answer null.
           auto out = nlohmann::ordered_json::array();
           // Both numbers stay optional here, so the defaults for an absent limit or skip are
           // read_log's concern. Entries keep the order in which read_log gives them.
           for (const auto& entry : read_log(trimmed_root(c), c.opt_size("limit"), c.opt_size("skip"))) out.push_back(entry.to_json());
           return out;
         });
       }},
      {"git_merge", CommandMode::Async, {text("root"), text("branch")},
       [](CommandContext& c) { return answer_git([&] { return merge_branch(trimmed_root(c), c.text("branch")).to_json(); }); }},
      {"git_publish", CommandMode::Async, {text("root")},
       [](CommandContext& c) { return answer_git([&] { return publish_current(trimmed_root(c)); }); }},
      {"git_pull", CommandMode::Async, {text("root")},
       [](CommandContext& c) { return answer_git([&] { return pull_current(trimmed_root(c)); }); }},
      {"git_push", CommandMode::Async, {text("root")},
       [](CommandContext& c) { return answer_git([&] { return push_current(trimmed_root(c)); }); }},
      {"git_rebase", CommandMode::Async, {text("root")},
       [](CommandContext& c) { return answer_git([&] { return rebase_current_branch(trimmed_root(c)); }); }},
      {"git_remove_untracked", CommandMode::Sync, {text("root"), texts("paths")},
       [](CommandContext& c) {
         // The paths go over in a single call, even when the list is empty.
         return answer_git([&] { git_remove_untracked_paths(trimmed_root(c), c.texts("paths")); return nullptr; });
       }},
      {"git_restore_worktree", CommandMode::Sync, {text("root"), texts("paths")},
       [](CommandContext& c) { return answer_git([&] { git_restore_paths(trimmed_root(c), c.texts("paths")); return nullptr; }); }},
      {"git_revert_hunk", CommandMode::Sync, {text("root"), text("path"), record<Hunk>("hunk", "Hunk")},
       [](CommandContext& c) {
         // The hunk comes from the caller and is not read again from a diff here, so matching it
         // to the file's present text is up to revert_hunk.
         return answer_git([&] { revert_hunk(trimmed_root(c), c.text("path"), c.record<Hunk>("hunk")); return nullptr; });
       }},
      {"git_stash", CommandMode::Sync, {text("root")},
       [](CommandContext& c) { return answer_git([&] { return stash_changes(trimmed_root(c)); }); }},
      {"git_stash_pop", CommandMode::Sync, {text("root"), text("stash")},
       [](CommandContext& c) { return answer_git([&] { pop_stash(trimmed_root(c), c.text("stash")); return nullptr; }); }},
      {"git_status", CommandMode::Async, {text("root")},
       [](CommandContext& c) { return answer_git([&] { return read_status(trimmed_root(c)).to_json(); }); }},
      {"git_sync", CommandMode::Async, {text("root")},
       [](CommandContext& c) { return answer_git([&] { return sync_current(trimmed_root(c)); }); }},
      {"git_unstage", CommandMode::Sync, {text("root"), texts("paths")},
       [](CommandContext& c) { return answer_git([&] { git_unstage_paths(trimmed_root(c), c.texts("paths")); return nullptr; }); }},
  };
}

}  // namespace korvane
