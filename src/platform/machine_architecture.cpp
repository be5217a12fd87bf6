/*
 * Asks uname on each call and caches nothing; a failed call yields a fixed word.
 */
#include "platform/machine_architecture.h"

#include <sys/utsname.h>

namespace korvane {

std::string machine_architecture() {
  struct utsname name{};
  return ::uname(&name) == 0 ? name.machine : "unknown";
}

}  // namespace korvane
