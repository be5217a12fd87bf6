#pragma once
// The process environment.

#include <optional>
#include <string>

namespace korvane {

// The variable's value, or none when it is not set.
std::optional<std::string> env_var(const std::string& name);

// The variable's value when it is set and valid UTF-8; none otherwise.
std::optional<std::string> env_text(const std::string& name);

// Removes the variable from the process environment. Call only while no other thread reads it.
void unset_env_var(const std::string& name);

}  // namespace korvane
