/*
 * Starts programs that this code does not wait for, in two forms that share `spawn_with`. That
 * function builds the argument and environment lists, lets a callback fill in the file actions and
 * attributes, then spawns and turns an error number into text. One form cuts the child off in a
 * new session with its streams on /dev/null; the other keeps session and streams and hands over
 * one descriptor.
 */
#include "platform/detached_spawn.h"

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace korvane {
namespace {

// This process's environment with `extra` set over it, as NAME=value texts.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const auto name = entry.substr(0, entry.find('='));
    // Inherited entries that `extra` also names are left out, so the child does not find two
    // values for one name.
    if (!extra.count(name)) entries.push_back(entry);
  }
  for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
  return entries;
}

// The result points into `texts`, which must outlive the spawn and not change before it.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn of `program` with `args` and this environment plus `extra_env`, the file actions
// and attributes set by `configure`.
Result<std::uint32_t> spawn_with(const std::filesystem::path& program, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& extra_env,
                                 const std::function<void(posix_spawn_file_actions_t&, posix_spawnattr_t&)>& configure) {
  std::vector<std::string> argv_texts{program.string()};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = environment_with(extra_env);
  auto argv = pointers(argv_texts);
  auto envp = pointers(env_texts);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  configure(actions, attributes);
  pid_t child = 0;
  // posix_spawn does not search PATH, so `program` has to be a path; a bare name would be taken
  // from the working folder. The error is the return value, not errno.
  const int error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return Result<std::uint32_t>::failure(std::strerror(error));
  return static_cast<std::uint32_t>(child);
}

}  // namespace

Result<std::uint32_t> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& extra_env) {
  return spawn_with(program, args, extra_env, [](posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes) {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    // Runs after the three opens, so the child keeps 0, 1 and 2 and nothing above them.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A new session has no controlling terminal, so closing the terminal this process runs in does
    // not hang up the child.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  });
}

Result<std::uint32_t> spawn_passing_descriptor(const std::filesystem::path& program, const std::vector<std::string>& args,
                                               const std::map<std::string, std::string>& extra_env, int passed) {
  constexpr int kPassedAs = 3;
  // A descriptor already numbered 3 would keep its close-on-exec flag through the dup2 below.
  const int source = passed == kPassedAs ? ::fcntl(passed, F_DUPFD_CLOEXEC, kPassedAs + 1) : passed;
  if (source < 0) return Result<std::uint32_t>::failure(std::strerror(errno));
  auto spawned = spawn_with(program, args, extra_env, [source](posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes) {
    // The order matters: with `passed` 7, 7 is first copied to 3, then everything from 4 up is
    // closed, the child's 7 included. The copy at 3 loses close-on-exec and survives into the
    // program.
    posix_spawn_file_actions_adddup2(&actions, source, kPassedAs);
    posix_spawn_file_actions_addclosefrom_np(&actions, kPassedAs + 1);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  });
  // Only the duplicate made above is closed; the caller's own descriptor stays open and remains
  // the caller's to close.
  if (source != passed) ::close(source);
  return spawned;
}

}  // namespace korvane
