#pragma once
// Sessions whose start went to the core and whose `session.started` has not come back yet. A
// cancel asked for such a session cannot yet mark it cancelled (its mark is made at the start),
// so the line is kept here and goes to the core once the start arrives.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {

class StartingSessions {
 public:
  // A `session.start` for `session_id` is going to the core of the given generation (the count
  // of the core's ends so far).
  void note_start(const std::string& session_id, std::uint32_t core_generation);
  // Keeps the cancel `line` of a session still starting in the core of `core_generation` and
  // answers true; answers false and keeps nothing otherwise. A start left by an ended core is
  // forgotten here: that core will never answer it.
  bool hold_cancel(const std::string& session_id, std::uint32_t core_generation, std::string line);
  // The session's start has come back, or was refused: it is no longer starting. Answers the
  // cancel line kept for it, if any.
  std::optional<std::string> finish(const std::string& session_id);

 private:
  struct Start {
    std::uint32_t core_generation;
    std::optional<std::string> cancel_line;
  };
  std::mutex mutex_;
  std::map<std::string, Start> starting_;  // by `sessionId`
};

}  // namespace korvane
