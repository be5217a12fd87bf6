#include "platform/process_identity.h"

#include <unistd.h>

#include <optional>
#include <sstream>

#include "platform/regular_file.h"

namespace korvane {
namespace {

std::string boot_id() {
  const RegularFileRead read = read_regular_file("/proc/sys/kernel/random/boot_id", 128);
  if (!read) return "";
  const auto end = read.bytes.find_last_not_of(" \n");
  return end == std::string::npos ? "" : read.bytes.substr(0, end + 1);
}

// The start time of a running process `pid`; none when there is no such process or it has
// ended. The command name in parentheses may hold anything: the fields are read after its end.
std::optional<std::uint64_t> start_time(std::int64_t pid) {
  const RegularFileRead read = read_regular_file("/proc/" + std::to_string(pid) + "/stat", 4096);
  if (!read) return std::nullopt;
  const auto name_end = read.bytes.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(read.bytes.substr(name_end + 1));
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X") return std::nullopt;
  // The start time is the 22nd field; the state was the 3rd.
  std::string skipped;
  for (int field = 4; field < 22; ++field) fields >> skipped;
  std::uint64_t started = 0;
  if (!(fields >> started)) return std::nullopt;
  return started;
}

}  // namespace

ProcessIdentity this_process_identity() {
  const std::int64_t pid = ::getpid();
  return ProcessIdentity{pid, start_time(pid).value_or(0), boot_id()};
}

std::optional<ProcessIdentity> running_process(std::int64_t pid) {
  if (pid < 1) return std::nullopt;
  const auto started = start_time(pid);
  if (!started) return std::nullopt;
  return ProcessIdentity{pid, *started, boot_id()};
}

std::optional<std::chrono::milliseconds> process_age(const ProcessIdentity& identity) {
  if (!process_still_runs(identity)) return std::nullopt;
  const RegularFileRead read = read_regular_file("/proc/uptime", 128);
  double uptime = 0;
  if (!read || !(std::istringstream(read.bytes) >> uptime)) return std::nullopt;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0) return std::nullopt;
  const double age = uptime - static_cast<double>(identity.started) / static_cast<double>(ticks);
  return std::chrono::milliseconds(age > 0 ? static_cast<std::int64_t>(age * 1000) : 0);
}

bool process_still_runs(const ProcessIdentity& identity) {
  return running_process(identity.pid) == identity;
}

}  // namespace korvane
