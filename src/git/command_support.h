#pragma once
// What every git command body shares: the trimmed `root` argument, and one boundary where a
// `GitError` becomes the command's error text.

#include <string>
#include <utility>

#include "commands/command.h"
#include "git/git_runner.h"
#include "util/white_space.h"

namespace korvane {

inline std::string trimmed_root(const CommandContext& ctx) { return std::string(trim_white_space(ctx.text("root"))); }

// Runs `body`, which answers JSON; a GitError it throws becomes the error answer.
template <class Body>
CommandAnswer answer_git(Body&& body) {
  try {
    return CommandAnswer::json(nlohmann::ordered_json(std::forward<Body>(body)()));
  } catch (const GitError& e) {
    return CommandAnswer::error(e.what());
  }
}

}  // namespace korvane
