#pragma once
// Who the current user is, as the operating system names them.

#include <optional>
#include <string>

namespace korvane {

// The login name of the process's effective user, or none when the system cannot say.
// Callable from any thread.
std::optional<std::string> current_user_name();

}  // namespace korvane
