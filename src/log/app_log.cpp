/*
 * Keeps the process-wide log and appends messages to its file. Opening prepares the folder and
 * proves that the file can be written; installing publishes the log through an atomic pointer.
 * Each write then takes the log's lock, prepares the folder and rotation again, and appends the
 * formatted lines. Messages go to standard error when no log is installed or the write fails.
 */
#include "log/app_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log/log_format.h"
#include "platform/private_dir.h"
#include "store/clock.h"
#include "store/data_dir.h"

namespace korvane {
namespace {

// Set at most once and not freed afterwards, so a pointer from `installed_app_log` stays valid for
// the life of the process.
std::atomic<AppLog*> process_log{nullptr};

std::string system_error() { return std::strerror(errno); }

// Prints on standard error; a process without a console loses the text, which is fine.
void print_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Appends `text` with one write-all, opening and closing the file.
std::optional<std::string> append_file(const std::filesystem::path& path, std::string_view text) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return system_error();
  std::optional<std::string> failure;
  // `write` may take only part of the text; the loop continues from `done`, and an interrupted
  // call is simply repeated.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = system_error();
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return failure;
}

// The folder, the rotation and the file of the log, in that order.
std::optional<std::string> prepare(const std::filesystem::path& path) {
  if (auto failure = create_private_dirs(path.parent_path())) return failure;
  return rotate_app_log(path);
}

}  // namespace

std::filesystem::path app_log_path(const std::filesystem::path& data_dir) { return data_dir / "logs" / "app.log"; }

std::optional<std::string> rotate_app_log(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? std::nullopt : std::optional(system_error());
  // A file of exactly 5242880 bytes stays. The size is checked before the append, so a message can
  // carry the file past the limit until the next one rotates it.
  if (static_cast<std::uintmax_t>(info.st_size) <= kAppLogRotateSize) return std::nullopt;
  std::filesystem::path previous = path;
  previous += ".1";
  if (rename(path.c_str(), previous.c_str()) != 0) return system_error();
  return std::nullopt;
}

std::optional<AppLog> open_log(LaunchOrigin origin) {
  auto dir = data_dir_from_env();
  if (!dir) {
    print_stderr("korvane: log indisponível: " + dir.error() + "\n");
    return std::nullopt;
  }
  const std::filesystem::path path = app_log_path(*dir);
  auto failure = prepare(path);
  // Appending nothing still opens or creates the file, which shows now whether it can be written.
  if (!failure) failure = append_file(path, "");
  if (failure) {
    print_stderr("korvane: log indisponível: " + path.string() + ": " + *failure + "\n");
    return std::nullopt;
  }
  AppLog log;
  log.path = path;
  log.pid = static_cast<std::uint32_t>(getpid());
  log.origin = origin;
  return log;
}

void install_app_log(AppLog log) {
  auto* candidate = new AppLog(std::move(log));
  AppLog* expected = nullptr;
  // Only the first caller finds null and publishes its log; a later candidate is deleted.
  if (!process_log.compare_exchange_strong(expected, candidate)) delete candidate;
}

const AppLog* installed_app_log() { return process_log.load(); }

std::optional<std::string> app_log_write(const AppLog& log, std::string_view message) {
  // Covers rotation and append together: otherwise two threads could both see a large file, and
  // the second rename would replace `app.log.1` with the newly started log.
  std::lock_guard lock(*log.writers);
  if (auto failure = prepare(log.path)) return failure;
  const std::uint64_t now = log.clock ? log.clock() : now_unix_secs();
  return append_file(log.path, format_log_text(log_prefix(now, log.pid, log.origin), message));
}

void app_log(std::string_view message) {
  const AppLog* log = installed_app_log();
  // An empty answer from the write means success.
  if (log && !app_log_write(*log, message)) return;
  print_stderr(std::string(message) + "\n");
}

void report_fatal(std::string_view message) {
  if (const AppLog* log = installed_app_log()) {
    if (auto failure = app_log_write(*log, message))
      print_stderr("korvane: log indisponível: " + log->path.string() + ": " + *failure + "\n");
  }
  print_stderr("korvane: " + std::string(message) + "\n");
}

}  // namespace korvane
