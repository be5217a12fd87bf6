/*
 * Turns version text into parts and tells whether two versions differ. The parser peels the text
 * from its right end: build metadata first, then the pre-release, and what is left must be three
 * numbers. A piece that its helper refuses makes the whole text no version. Versions are not
 * ordered here, only compared for equality.
 */
#include "updater/semantic_version.h"

#include <charconv>

namespace korvane {
namespace {

// Digits only: from_chars takes no sign or space for an unsigned type, and an `end` short of the
// text refuses `1x`. A value beyond 64 bits sets `error`.
std::optional<std::uint64_t> number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// Dot-separated, none empty; numeric pre-release identifiers take no leading zeros.
bool identifiers(std::string_view text, bool numeric_rule) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Also catches a final dot: after `a.` the next part starts at the text's size and is empty.
    if (part.empty()) return false;
    bool digits = true;
    for (char c : part) {
      if (!identifier_char(c)) return false;
      digits = digits && c >= '0' && c <= '9';
    }
    // `rc.01` fails as a pre-release but passes as build metadata; `0` and `01a` pass as both.
    if (numeric_rule && digits && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // The plus is sought before the dash because build metadata may hold a '-': `1.2.3+a-b` has no
  // pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!identifiers(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!identifiers(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const auto first = text.find('.');
  const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto major = number(text.substr(0, first));
  auto minor = number(text.substr(first + 1, second - first - 1));
  auto patch = number(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

bool version_differs(const SemanticVersion& offered, const SemanticVersion& running) { return !(offered == running); }

}  // namespace korvane
