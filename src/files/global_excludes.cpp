/*
 * Finds the path of the user's global ignore file. find_global_excludes_file lists the candidate
 * config files from the environment, and setting_in scans them in turn for an `excludesfile` line
 * with a usable value. The first file that yields one decides; otherwise the default path under
 * the config folder is used.
 */
#include "files/global_excludes.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/regular_file.h"

namespace korvane {
namespace {

// An empty variable counts as unset, so the fallbacks apply to it as well.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower needs a value in unsigned char range; a negative char would be undefined
           // behavior.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The value of an `excludesfile = value` line, or nothing when the line is not one.
std::optional<std::string> excludes_value(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  if (!equals_ignoring_case(trim(line.substr(0, equals)), "excludesfile")) return std::nullopt;
  std::string_view value = trim(line.substr(equals + 1));
  // One pair of surrounding quotes is removed. A value that is then empty or still holds a blank
  // or a quote is refused, and the scan goes on with the next line.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  if (value.empty() || value.find_first_of(" \t\"") != std::string_view::npos) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> setting_in(const std::string& config_file) {
  const auto read = read_regular_file(config_file);
  // A config file that cannot be read is treated like one without the setting, so the next
  // candidate gets its turn.
  if (!read) return std::nullopt;
  std::string_view text = read.bytes;
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (auto value = excludes_value(text.substr(0, end))) return value;
    // A last line without a line break takes the rest of the text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return std::nullopt;
}

std::string expand_home(const std::string& value, const std::optional<std::string>& home) {
  // Without a home folder the value keeps its "~".
  if (!home) return value;
  std::string expanded;
  for (char c : value) {
    if (c == '~') expanded += *home;
    else expanded += c;
  }
  return expanded;
}

}  // namespace

std::optional<std::string> find_global_excludes_file() {
  const auto home = env_text("HOME");
  std::optional<std::string> config_dir = env_text("XDG_CONFIG_HOME");
  if (!config_dir && home) config_dir = *home + "/.config";

  // The order is the precedence, from the user's own files to the system-wide one.
  std::vector<std::string> candidates;
  if (auto global = env_text("GIT_CONFIG_GLOBAL")) candidates.push_back(*global);
  if (home) candidates.push_back(*home + "/.gitconfig");
  if (config_dir) candidates.push_back(*config_dir + "/git/config");
  candidates.push_back(env_text("GIT_CONFIG_SYSTEM").value_or("/etc/gitconfig"));

  for (const auto& file : candidates)
    if (auto value = setting_in(file)) return expand_home(*value, home);
  // The default is answered without checking that it exists. With HOME "/home/u" and no
  // XDG_CONFIG_HOME it is "/home/u/.config/git/ignore"; with neither set there is no answer.
  if (config_dir) return *config_dir + "/git/ignore";
  return std::nullopt;
}

}  // namespace korvane
