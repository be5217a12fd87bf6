#pragma once
// Paths the page names inside a project: the guard that keeps them inside it, and whole-file
// reads through that guard.

#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// The canonical path of `rel` inside `root`. Refuses with "caminho `<rel>` fora do projeto" an
// absolute path, any `..` component, and a path whose links lead out of the project; throws
// "arquivo `<rel>` inacessível: <system error>" when root or file cannot be resolved (a missing
// file among them). Compares component by component, never as a text prefix.
std::filesystem::path resolve_in_project(const std::string& root, const std::string& rel);

// Whether `rel` is written as a plain relative path: no root, no `..` component.
bool is_plain_relative(const std::string& rel);

// The whole content of `rel` inside `root`, when it resolves inside the project and reads;
// none otherwise (missing, outside, unreadable).
std::optional<std::string> read_project_file(const std::string& root, const std::string& rel);

}  // namespace korvane
