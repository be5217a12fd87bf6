/*
 * Decides whether a page's call may go ahead: an empty result lets it through, a text refuses it.
 * Shell operations are checked against the instance's two lists, while commands depend only on
 * whether the page is local.
 */
#include "shell/capabilities.h"

#include <algorithm>

namespace korvane {

WindowCapabilities::WindowCapabilities(std::vector<std::string> window_patterns, std::vector<std::string> operations)
    : window_patterns_(std::move(window_patterns)), operations_(std::move(operations)) {}

const WindowCapabilities& WindowCapabilities::korvane() {
  static const WindowCapabilities capabilities(
      {"main", "project-*"},
      {std::string(shell_op::app_version), std::string(shell_op::open_dialog),
       std::string(shell_op::clipboard_read_image), std::string(shell_op::notification_permission),
       std::string(shell_op::event_listen)});
  return capabilities;
}

std::string WindowCapabilities::refusal(std::string_view operation) {
  return "Command " + std::string(operation) + " not allowed by ACL";
}

// The three conditions must hold together, and whichever fails, the text is the same, so it does
// not tell the page which one it was.
std::optional<std::string> WindowCapabilities::check_shell_operation(std::string_view operation, std::string_view label,
                                                                     bool local_page) const {
  const bool granted = std::find(operations_.begin(), operations_.end(), operation) != operations_.end();
  const bool window_covered = std::any_of(window_patterns_.begin(), window_patterns_.end(),
                                          [&](const std::string& pattern) { return label_matches(pattern, label); });
  if (local_page && granted && window_covered) return std::nullopt;
  return refusal(operation);
}

std::optional<std::string> WindowCapabilities::check_command(std::string_view command, bool local_page) {
  if (local_page) return std::nullopt;
  return refusal(command);
}

// With "project-*" and "project-12", the star at index 8 first takes nothing; each leftover
// character then sends the match back to just after the star, which takes one more, until the
// label ends with p at 9, the pattern's length.
bool WindowCapabilities::label_matches(std::string_view pattern, std::string_view label) {
  // Greedy glob with backtracking to the last star.
  std::size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // Only the last star needs another try, since an earlier one taking more could not make a
      // match that this one cannot.
      p = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern text left over once the label ends means no match: "main" does not cover "mai".
  return p == pattern.size();
}

}  // namespace korvane
