/*
 * Validates the request, starts the shell on a new pseudo-terminal, and ties the result to the
 * registry and a reader thread. Input checks come first, so a bad folder, command or variable is
 * refused before anything is opened. The id is drawn only after the spawn, because the event names
 * are built from it. From then on the registry and the reader thread share the terminal, and its
 * events reach the window through the emitter.
 */
#include "pty/open_terminal.h"

#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/executable_lookup.h"
#include "platform/pseudo_terminal.h"
#include "platform/user_shell.h"
#include "pty/pty_registry.h"
#include "pty/terminal.h"
#include "pty/terminal_reader.h"
#include "shell/app_handle.h"
#include "util/white_space.h"

extern char** environ;

namespace korvane {
namespace {

constexpr auto kHoldOutput = std::chrono::milliseconds(500);

bool is_folder(const std::string& path) {
  struct stat st{};
  // The search for a null character comes first because stat stops at one: "/tmp\0x" would
  // otherwise be checked as "/tmp".
  return path.find('\0') == std::string::npos && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> check_environment(const std::map<std::string, std::string>& extra) {
  for (const auto& [name, value] : extra) {
    // The explicit length 2 keeps the null character in the search set. A name containing `=`
    // would be split at the wrong place once joined into `NAME=value`.
    const bool bad_name = name.empty() || name.find_first_of(std::string("=\0", 2)) != std::string::npos;
    if (bad_name || value.find('\0') != std::string::npos)
      return "variável de ambiente inválida para o terminal: `" + name + "`";
  }
  return std::nullopt;
}

// The process environment with PATH and TERM set, then every extra entry over it.
std::vector<std::string> terminal_environment(const std::string& search_path,
                                              const std::map<std::string, std::string>& extra) {
  std::vector<std::pair<std::string, std::string>> entries;
  auto set = [&entries](const std::string& name, const std::string& value) {
    // Replaces an existing entry in place, so each name appears once in the result and the last
    // value set wins.
    for (auto& entry : entries)
      if (entry.first == name) {
        entry.second = value;
        return;
      }
    entries.emplace_back(name, value);
  };
  for (char** entry = environ; entry && *entry; ++entry) {
    // Splits at the first `=`, so `A=b=c` gives the name `A` and the value `b=c`. Entries with no
    // `=` or an empty name are left out.
    const char* equals = std::strchr(*entry, '=');
    if (equals && equals != *entry) set(std::string(*entry, static_cast<std::size_t>(equals - *entry)), equals + 1);
  }
  set("PATH", search_path);
  set("TERM", "xterm-256color");
  // Comes last, so an extra `PATH` or `TERM` replaces the one set above. It changes only what the
  // program sees: the shell is looked up along `search_path`.
  for (const auto& [name, value] : extra) set(name, value);
  std::vector<std::string> env;
  env.reserve(entries.size());
  for (const auto& [name, value] : entries) env.push_back(name + "=" + value);
  return env;
}

TerminalSize size_of(const PtyOpenOptions& options) {
  // The fallback covers a missing value and the minimum covers zero: absent rows become 24, while
  // rows of 0 become 1.
  const auto at_least_one = [](std::optional<std::uint16_t> v, std::uint16_t fallback) {
    return std::max<std::uint16_t>(v.value_or(fallback), 1);
  };
  return {at_least_one(options.rows, 24), at_least_one(options.cols, 80)};
}

HeldEvents::Deliver emitter(AppHandle& app, const std::string& owner, std::uint64_t id) {
  const std::string data_event = "pty://data/" + std::to_string(id);
  const std::string exit_event = "pty://exit/" + std::to_string(id);
  return [&app, owner, data_event, exit_event](const TerminalEvent& event) {
    if (event.kind == TerminalEvent::Kind::Data) app.emit_to(owner, data_event, nlohmann::json(event.text));
    else app.emit_to(owner, exit_event, nlohmann::json{{"code", event.code}});
  };
}

}  // namespace

std::variant<std::uint64_t, std::string> open_terminal(AppHandle& app, PtyRegistry& registry, const std::string& owner,
                                                       const PtyOpenOptions& options, const std::string& search_path) {
  const std::string shell = user_shell();
  const std::string cwd(trim_white_space(options.cwd));
  if (cwd.empty() || !is_folder(cwd)) return "pasta `" + cwd + "` não existe para abrir o terminal";
  if (options.cmd && options.cmd->find('\0') != std::string::npos)
    return std::string("comando do terminal contém um caractere nulo");
  if (auto error = check_environment(options.env_extra)) return *error;
  // The shell is found along the terminal's own search path, in absolute folders only: the
  // terminal starts inside the project, which must not provide the shell.
  auto program = find_executable(shell, search_path);
  if (!program) return "spawn `" + shell + "`: " + program.error();

  std::unique_ptr<PtyMaster> master;
  if (auto error = PtyMaster::open(size_of(options), master)) return "openpty: " + *error;

  PtyLaunch launch;
  launch.program = std::move(*program);
  // By convention argv[0] names the program, here the shell as configured, while `launch.program`
  // holds the file that was found.
  launch.argv = {shell};
  if (options.cmd) launch.argv.insert(launch.argv.end(), {"-c", *options.cmd});
  launch.cwd = cwd;
  launch.env = terminal_environment(search_path, options.env_extra);
  std::unique_ptr<PtyChild> child;
  if (auto error = PtyChild::spawn(*master, launch, child)) return "spawn `" + shell + "`: " + *error;

  // Non-blocking, so clearing a wake that is not pending returns at once instead of stalling the
  // reader. Close-on-exec keeps the descriptor out of programs started later.
  const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) return "reader do pty: " + std::string(std::strerror(errno));

  const std::uint64_t id = registry.next_id();
  auto terminal = std::make_shared<Terminal>(owner, std::move(master), std::move(child), wake_fd,
                                             emitter(app, owner, id), HeldEvents::Clock::now() + kHoldOutput);
  try {
    // Must come before the reader starts: a program that ends at once makes the reader call
    // `forget`, and an entry inserted after that would stay in the registry.
    registry.insert(id, terminal);
  } catch (const PtyRegistryPoisoned&) {
    return std::string("estado dos PTYs corrompido");
  }
  const std::string thread_name = "korvane-pty-" + std::to_string(id);
  // The captured pointer keeps the terminal alive until the reader ends, even once it is taken out
  // of the registry. The registry can be captured by reference because its destructor waits for
  // the readers.
  if (auto error = registry.start_reader(thread_name, [&registry, id, terminal] {
        run_terminal_reader(registry, id, terminal);
      }))
    return "thread do pty: " + *error;
  return id;
}

std::optional<std::string> terminal_home_dir(std::string& path) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || is_blank(home)) return "pasta do usuário indisponível: HOME não definida";
  path = home;
  // A relative HOME is refused, as it would depend on the process's current folder.
  if (path.front() != '/' || !is_folder(path)) return "pasta do usuário `" + path + "` não existe para abrir o terminal";
  return std::nullopt;
}

}  // namespace korvane
