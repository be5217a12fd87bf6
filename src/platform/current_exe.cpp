/*
 * Reads the link the kernel keeps to the running program, and tells from its text whether that
 * file was removed.
 */
#include "platform/current_exe.h"

#include <string_view>
#include <system_error>

namespace korvane {

Result<std::filesystem::path> current_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Result<std::filesystem::path>::failure(error.message());
  return path;
}

bool current_executable_removed() {
  const auto path = current_executable();
  // Linux appends this to the link's target once the file is unlinked. An unreadable link becomes
  // an empty text below and so counts as not removed.
  constexpr std::string_view kRemoved = " (deleted)";
  const std::string text = path ? path->string() : "";
  return text.size() > kRemoved.size() && text.compare(text.size() - kRemoved.size(), kRemoved.size(), kRemoved) == 0;
}

}  // namespace korvane
