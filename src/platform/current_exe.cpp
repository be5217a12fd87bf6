#include "platform/current_exe.h"

#include <system_error>

namespace korvane {

Result<std::filesystem::path> current_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Result<std::filesystem::path>::failure(error.message());
  return path;
}

}  // namespace korvane
