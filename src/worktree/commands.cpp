// The worktree commands: availability, creation, the listing with its orphan scan, and the
// user's integrate, keep and discard.
#include "commands/all_commands.h"
#include "lifecycle/lifecycle_state.h"
#include "store/clock.h"
#include "store/data_dir.h"
#include "store/store.h"
#include "util/white_space.h"
#include "worktree/worktree_create.h"
#include "worktree/worktree_executions.h"
#include "worktree/worktree_fate.h"
#include "worktree/worktree_scan.h"

namespace korvane {
namespace {

// Turns a lower layer's result into a command answer: its error text on failure, its JSON
// otherwise.
CommandAnswer answer(const Result<nlohmann::ordered_json>& result) {
  if (!result) return CommandAnswer::error(result.error());
  return CommandAnswer::json(*result);
}

// A project that cannot have worktrees is still a successful answer, with `available` false and
// the reason in the JSON.
CommandAnswer availability_body(CommandContext& c) {
  return CommandAnswer::json(worktree_availability_check(std::string(trim_white_space(c.text("project")))).to_json());
}

CommandAnswer create_body(CommandContext& c) {
  // Read once and handed down, so the stamp of the first attempt and the time in the stored row
  // agree.
  const auto now = static_cast<std::int64_t>(now_unix_secs());
  auto data = data_dir();
  // Ends the command before git or the store is touched.
  if (!data) return CommandAnswer::error(data.error());
  // The texts go on as sent; `worktree_create` trims the project and the kind itself.
  const WorktreeRequest request{c.text("project"), c.text("kind"), c.text("slug"), c.opt_text("doc")};
  return answer(worktree_create(*c.state<Store>(), *c.state<WorktreeExecutions>(), *data, request, now));
}

// Trims the project here, before the scan receives it, and needs the data folder as creation does.
CommandAnswer list_body(CommandContext& c) {
  auto data = data_dir();
  if (!data) return CommandAnswer::error(data.error());
  return answer(scan_worktrees(*c.state<Store>(), *c.state<WorktreeExecutions>(), *data,
                               std::string(trim_white_space(c.text("project")))));
}

CommandAnswer integrate_body(CommandContext& c) {
  // Unlike the store and the executions, this state is not declared in the command table, and it
  // is handed on as a pointer rather than dereferenced here.
  auto lifecycle = c.state<LifecycleState>();
  return answer(worktree_integrate(*c.state<Store>(), *c.state<WorktreeExecutions>(), lifecycle.get(), c.text("id"),
                                   c.boolean("commitPending")));
}

// Needs no data folder, so it works from the store and the executions alone.
CommandAnswer keep_body(CommandContext& c) {
  return answer(worktree_keep(*c.state<Store>(), *c.state<WorktreeExecutions>(), c.text("id")));
}

CommandAnswer discard_body(CommandContext& c) {
  auto data = data_dir();
  if (!data) return CommandAnswer::error(data.error());
  // Success carries no data, so the result does not go through `answer`, which expects JSON; the
  // command answers null instead.
  auto discarded = worktree_discard(*c.state<Store>(), *c.state<WorktreeExecutions>(), *data, c.text("id"));
  if (!discarded) return CommandAnswer::error(discarded.error());
  return CommandAnswer::null();
}

}  // namespace

// Ties each command name to its parameters and its body. The bodies read parameters by the names
// declared here, so a rename must change both: `commitPending` is declared with `boolean` and read
// with `c.boolean`. The states a body dereferences are listed with its command.
std::vector<CommandSpec> worktree_commands() {
  using namespace param;
  return {
      {"worktree_availability", CommandMode::Async, {text("project")}, availability_body},
      {"worktree_create", CommandMode::Async, {state<Store>("store", "Store"), state<WorktreeExecutions>("state", "WorktreeExecutions"), text("project"), text("kind"), text("slug"), opt_text("doc")}, create_body},
      {"worktree_discard", CommandMode::Async, {state<Store>("store", "Store"), state<WorktreeExecutions>("state", "WorktreeExecutions"), text("id")}, discard_body},
      {"worktree_integrate", CommandMode::Async, {state<Store>("store", "Store"), state<WorktreeExecutions>("state", "WorktreeExecutions"), text("id"), boolean("commitPending")}, integrate_body},
      {"worktree_keep", CommandMode::Async, {state<Store>("store", "Store"), state<WorktreeExecutions>("state", "WorktreeExecutions"), text("id")}, keep_body},
      {"worktree_list", CommandMode::Async, {state<Store>("store", "Store"), state<WorktreeExecutions>("state", "WorktreeExecutions"), text("project")}, list_body},
  };
}

}  // namespace korvane
