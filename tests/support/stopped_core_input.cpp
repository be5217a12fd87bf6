#include "support/stopped_core_input.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/eventually.h"

namespace korvane::testing {

namespace {

// The state letter of /proc/<pid>/stat ('T' for a stopped process).
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

}  // namespace

std::optional<pid_t> stand_in_core_pid(const std::filesystem::path& core_log) {
  std::ifstream records(core_log.string() + ".env");
  std::optional<pid_t> last;
  for (std::string line; std::getline(records, line);) {
    auto record = nlohmann::json::parse(line, nullptr, false);
    if (record.is_object() && record.contains("pid")) last = record["pid"].get<pid_t>();
  }
  return last;
}

StoppedCoreInput::StoppedCoreInput(pid_t core) : core_(core) {
  if (::kill(core_, SIGSTOP) != 0) return;
  // A core on its way to stopping may still read; once stopped it reads nothing more.
  if (!eventually([&] { return process_state(core_) == 'T'; })) return;
  fd_ = ::open(("/proc/" + std::to_string(core_) + "/fd/0").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

StoppedCoreInput::~StoppedCoreInput() {
  if (fd_ >= 0) ::close(fd_);
  // A core the test left stopped goes on (and sees its input end) once the program is gone.
  if (process_state(core_) == 'T') ::kill(core_, SIGCONT);
}

std::optional<std::string> StoppedCoreInput::unread(std::chrono::milliseconds limit) {
  if (fd_ < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string bytes;
  char chunk[4096];
  for (;;) {
    ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got > 0) {
      bytes.append(chunk, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) return bytes;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd readable{fd_, POLLIN, 0};
    ::poll(&readable, 1, static_cast<int>(left.count()));
  }
}

}  // namespace korvane::testing
