/*
 * Records this process's id in a file of the data directory and takes the file away at exit.
 * Writing truncates what was there, so the last process to write owns the file; removal reads it
 * back and deletes it only when the number matches getpid(). Writing answers an error text, or
 * none on success, while removal stays silent.
 */
#include "app/gui_pid.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/regular_file.h"
#include "store/open_store.h"
#include "util/white_space.h"

namespace korvane {
namespace {

// A decimal integer with an optional sign, within the signed 64-bit range.
std::optional<std::int64_t> parse_decimal(std::string_view text) {
  // from_chars takes a minus sign but no plus, so one plus is dropped here: "+42" gives 42, "++42"
  // gives none.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> write_gui_pid(const std::filesystem::path& data_dir) {
  if (auto created = create_data_dir(data_dir); !created) return created.error();
  const auto file = data_dir / kGuiPidFileName;
  const std::string text = std::to_string(getpid()) + "\n";
  const auto failed = [&file](int error) { return "não foi possível gravar " + file.string() + ": " + std::strerror(error); };
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return failed(errno);
  const ssize_t written = write(fd, text.data(), text.size());
  // A short write sets no errno, so it counts as EIO; the value is saved before close can
  // overwrite it.
  const int write_error = written < 0 ? errno : EIO;
  if (close(fd) != 0 && written == static_cast<ssize_t>(text.size())) return failed(errno);
  if (written != static_cast<ssize_t>(text.size())) return failed(write_error);
  return std::nullopt;
}

void remove_gui_pid_if_ours(const std::filesystem::path& data_dir) {
  const auto file = data_dir / kGuiPidFileName;
  const auto read = read_regular_file(file.string());
  if (!read) return;
  const auto pid = parse_decimal(trim_white_space(read.bytes));
  if (!pid || *pid != static_cast<std::int64_t>(getpid())) return;
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace korvane
