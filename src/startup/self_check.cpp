/*
 * Prints the program's name and version when the self-check variable holds text, and answers the
 * exit code; otherwise answers nothing.
 */
#include "startup/self_check.h"

#include <cstdio>
#include <string>

#include "korvane_version.h"
#include "platform/environment.h"

namespace korvane {

std::string self_check_line(const std::string& version) { return "korvane " + version; }

std::optional<int> run_self_check_when_asked() {
  const auto asked = env_text(kSelfCheckVariable);
  if (!asked || asked->empty()) return std::nullopt;
  const std::string line = self_check_line(kKorvaneVersion) + "\n";
  // The flush counts too: fwrite may only fill the buffer, so a failing output can first show
  // there.
  const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}

}  // namespace korvane
