#include "startup/self_check.h"

#include <cstdio>
#include <string>

#include "korvane_version.h"
#include "platform/environment.h"

namespace korvane {

std::optional<int> run_self_check_when_asked() {
  const auto asked = env_text(kSelfCheckVariable);
  if (!asked || asked->empty()) return std::nullopt;
  const std::string line = std::string("korvane ") + kKorvaneVersion + "\n";
  const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}

}  // namespace korvane
