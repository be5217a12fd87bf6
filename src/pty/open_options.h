#pragma once
// The argument `options` of `pty_open`.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace korvane {

struct PtyOpenOptions {
  std::string cwd;                           // folder to start in (trimmed before use)
  std::optional<std::string> cmd;            // a command line for the shell's -c, instead of a prompt
  std::map<std::string, std::string> env_extra;  // `envExtra`: set last, over everything else
  std::optional<std::uint16_t> cols;
  std::optional<std::uint16_t> rows;
};

// Reads the record; other keys are ignored. Throws std::invalid_argument with a description
// when `cwd` is missing or a field has the wrong type.
void from_json(const nlohmann::json& value, PtyOpenOptions& options);

}  // namespace korvane
