/*
 * Runs the user's shell as an interactive login shell on a pseudo-terminal and cuts PATH out of
 * what it prints. read_login_shell_path launches it and polls for output and exit under one
 * deadline, read_available drains the terminal, and path_from_shell_output parses the collected
 * text once the loop has ended. Each failure comes back as text for the caller.
 */
#include "engines/login_shell.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/environment.h"
#include "platform/executable_lookup.h"
#include "platform/pseudo_terminal.h"
#include "platform/user_shell.h"
#include "util/utf8.h"

extern char** environ;

namespace korvane {
namespace {

// Both markers must match the words spelled out in kPrintPath, or the parser finds nothing.
constexpr std::string_view kBegin = "KORVANE_PATH_BEGIN";
constexpr std::string_view kEnd = "KORVANE_PATH_END";
// Works in sh, bash, zsh and fish alike; the markers are joined only in the output, so a
// shell that echoes the command line (xtrace) cannot be mistaken for the answer.
constexpr const char* kPrintPath = "printf '\\n%s%s%s\\n' KORVANE_PATH_BEGIN \"$PATH\" KORVANE_PATH_END";
// Output kept from rc files that print a lot; the markers come last.
constexpr std::size_t kOutputLimit = 1 << 20;

std::vector<std::string> shell_environment() {
  std::vector<std::string> env;
  // The inherited TERM is left out so that the list does not hold two values for it.
  for (char** entry = environ; entry && *entry; ++entry)
    if (std::strncmp(*entry, "TERM=", 5) != 0) env.emplace_back(*entry);
  env.emplace_back("TERM=dumb");
  return env;
}

std::string start_folder() {
  const auto home = env_var("HOME");
  struct stat st{};
  if (home && !home->empty() && stat(home->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return *home;
  return "/";
}

// Appends what can be read now; answers false once the output has ended.
bool read_available(int fd, std::string& output) {
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
      // Drops the oldest bytes: 1,048,000 held plus 8,192 read is 7,616 over the limit, so the
      // first 7,616 go.
      if (output.size() > kOutputLimit) output.erase(0, output.size() - kOutputLimit);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means there is nothing to read for now, which needs a non-blocking descriptor. End of
    // file and other errors count as the end; Linux gives EIO on a master whose other side is
    // closed.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

std::optional<std::string> path_from_shell_output(std::string_view output) {
  const std::size_t begin = output.rfind(kBegin);
  if (begin == std::string_view::npos) return std::nullopt;
  const std::size_t value = begin + kBegin.size();
  const std::size_t end = output.find(kEnd, value);
  if (end == std::string_view::npos) return std::nullopt;
  // An empty PATH between the markers gives an empty string, not none.
  return std::string(output.substr(value, end - value));
}

Result<std::string> read_login_shell_path(std::chrono::milliseconds limit) {
  const std::string shell = user_shell();
  auto program = find_executable(shell, process_search_path());
  if (!program) return Failure{"`" + shell + "`: " + program.error()};
  std::unique_ptr<PtyMaster> master;
  if (auto error = PtyMaster::open({24, 512}, master)) return Failure{"openpty: " + *error};
  PtyLaunch launch;
  launch.program = std::move(*program);
  launch.argv = {shell, "-l", "-i", "-c", kPrintPath};
  launch.cwd = start_folder();
  launch.env = shell_environment();
  launch.stdin_from_null = true;
  std::unique_ptr<PtyChild> child;
  if (auto error = PtyChild::spawn(*master, launch, child)) return Failure{"`" + shell + "`: " + *error};

  const auto give_up = std::chrono::steady_clock::now() + limit;
  std::string output;
  for (;;) {
    // Rounded up, so 0.4 ms left becomes 1 ms; rounding down would give 0 and report a timeout too
    // early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The kill must come before the wait, which would otherwise block on a shell that is still
      // running.
      child->kill_group();
      child->wait_exit_code();
      return Failure{"o login shell `" + shell + "` não terminou em " + std::to_string(limit.count() / 1000) + " s"};
    }
    // The exit is watched as well because a background process started by an rc file can keep the
    // terminal open after the shell is gone. revents starts at zero each round, so an interrupted
    // poll just loops.
    pollfd fds[2] = {{master->fd(), POLLIN, 0}, {child->exit_fd(), POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !read_available(master->fd(), output)) break;
    if (fds[1].revents & POLLIN) {
      // Text printed just before the exit may still be waiting in the terminal.
      read_available(master->fd(), output);
      break;
    }
  }
  // The code only feeds the error text; a shell that printed its PATH and exited with a nonzero
  // code still succeeds.
  const int code = child->wait_exit_code();
  auto path = path_from_shell_output(output);
  if (!path) return Failure{"o login shell `" + shell + "` não mostrou o PATH (código " + std::to_string(code) + ")"};
  // The PATH ends up in JSON reports, and nlohmann's dump throws on invalid UTF-8 by default.
  if (!is_valid_utf8(*path)) return Failure{"o PATH do login shell `" + shell + "` não é UTF-8 válido"};
  return *path;
}

}  // namespace korvane
