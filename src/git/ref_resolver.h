#pragma once
// A `git cat-file --batch-check` kept running in one folder, answering the object id that each
// name stands for. git reads the refs afresh for every name, but its configuration only once,
// when it starts: a name whose meaning comes from the configuration (`<branch>@{upstream}`)
// follows the configuration as it was then. A name git cannot resolve that way at all (a branch
// without an upstream) ends git, and with it the resolver.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace korvane {

class RefResolver {
 public:
  // Starts git in `dir`. Throws `GitError` when git cannot start.
  explicit RefResolver(const std::string& dir);

  // The object id of each name, in order, or the empty text for a name that names nothing.
  // None when git did not answer them all within `limit` or has ended; the resolver has then
  // stopped git and answers none from then on. Names hold no line break.
  std::optional<std::vector<std::string>> resolve(const std::vector<std::string>& names,
                                                  std::chrono::milliseconds limit);

  bool running() const { return !stopped_; }

 private:
  bool send(const std::string& request);
  std::optional<std::string> read_line(std::chrono::steady_clock::time_point deadline);
  void stop();

  ChildProcess git_;
  std::string pending_;  // answers read but not yet taken
  bool stopped_ = false;
};

}  // namespace korvane
