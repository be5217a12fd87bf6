#pragma once
// Where the harness that the core uses lies, and which version it is.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>


namespace korvane {

// KORVANE_HARNESS_ROOT when set and not blank (trimmed), else the resource folder's `harness`.
// Fails with "asset not found: harness root" when neither gives a folder.
std::optional<std::string> resolve_harness_root(std::string& error);

// {root, version}: version is the text `version` of <root>/.claude-plugin/plugin.json, or null.
std::optional<nlohmann::ordered_json> harness_info(std::string& error);

}  // namespace korvane
