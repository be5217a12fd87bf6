#pragma once
// A scenario file (KORVANE_CORE_SCENARIO) replaces the default replies of the request types it
// lists. Its form:
//   {"replies": {"<request type>": [<step>, ...], ...}}
// Each step waits `delayMs` (default 0) after the previous one, then does one thing:
//   {"emit": <JSON>}        writes the value as one line; a text "${field}" anywhere in it is
//                           replaced by the request's field of that name (null when absent)
//   {"raw": "<text>"}       writes the bytes as given
//   {"stderr": "<text>"}    writes a line to standard error
//   {"exit": <code>}        ends the process with that code
//   {"signal": "KILL"}      ends the process by that signal
// A listed type with an empty list gets no reply at all. Types not listed keep the default.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scheduler.h"
#include "simulation.h"

namespace sim {

class Scenario {
 public:
  // Reads the file named by KORVANE_CORE_SCENARIO; without it, or when it cannot be read,
  // nothing is replaced (the problem is told on standard error).
  static Scenario from_environment();

  // Plays the scenario's reply to `request`; answers false when its type is not listed.
  bool reply(const Json& request, Scheduler& scheduler) const;

 private:
  std::map<std::string, Json> replies_;
};

}  // namespace sim
