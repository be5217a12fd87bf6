#pragma once
// The application log: `app.log` in the folder `logs` of the data directory, shared by every
// part of the backend. Each message is appended as prefixed lines (UTC time, process id, launch
// origin); the file moves to `app.log.1` once it passes 5 MiB. When the log cannot be written
// a message falls back to standard error. Never log secrets.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "log/launch_origin.h"

namespace korvane {

// Files larger than this many bytes are rotated before the next message.
inline constexpr std::uintmax_t kAppLogRotateSize = 5 * 1024 * 1024;

struct AppLog {
  std::filesystem::path path;
  std::uint32_t pid = 0;
  LaunchOrigin origin = LaunchOrigin::Direto;
  std::uint64_t (*clock)() = nullptr;  // seconds for the time stamp; the store's clock when null
  std::unique_ptr<std::mutex> writers = std::make_unique<std::mutex>();
};

// The data directory joined with `logs` and `app.log`.
std::filesystem::path app_log_path(const std::filesystem::path& data_dir);

// Moves `app.log` to `app.log.1` (replacing it) when it is larger than 5 MiB; a missing file
// is fine. Answers the failure's description, or nothing.
std::optional<std::string> rotate_app_log(const std::filesystem::path& path);

// Opens the log of this process in the data directory (creating the folder, rotating, creating
// the file). Prints "korvane: log indisponível: ..." on standard error and answers nothing
// when it cannot.
std::optional<AppLog> open_log(LaunchOrigin origin);

// Makes `log` the process-wide log when none is installed yet; otherwise discards it.
void install_app_log(AppLog log);

// The process-wide log, or null while none is installed.
const AppLog* installed_app_log();

// Appends the message to the log under its lock, re-creating the folder when it is gone and
// rotating first. Answers the failure's description, or nothing.
std::optional<std::string> app_log_write(const AppLog& log, std::string_view message);

// Writes to the process-wide log; when there is none or the write fails, prints the message
// and a line feed on standard error instead.
void app_log(std::string_view message);

// Reports a fatal failure: to the process-wide log when there is one (its failure printed as
// "korvane: log indisponível: <path>: <failure>"), then always "korvane: <message>" on
// standard error.
void report_fatal(std::string_view message);

}  // namespace korvane
