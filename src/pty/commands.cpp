// The terminal commands: open, write, resize, kill, and the home folder for a terminal
// without a project.
#include <variant>

#include "commands/all_commands.h"
#include "engines/search_path.h"
#include "pty/open_terminal.h"
#include "pty/pty_registry.h"
#include "pty/terminal.h"

namespace korvane {
namespace {

const char* const kPoisoned = "estado dos PTYs corrompido";

std::string missing(std::uint64_t id) { return "pty " + std::to_string(id) + " não existe"; }

// Raises a zero to 1, so rows 0 and cols 80 give {1, 80}. TerminalSize takes rows first, although
// the command lists `cols` first.
TerminalSize size_from(const CommandContext& c) {
  return {std::max<std::uint16_t>(c.uint16("rows"), 1), std::max<std::uint16_t>(c.uint16("cols"), 1)};
}

// The search path is worked out anew from the store for each open. In the result a string is the
// error text and a number is the new id, answered as JSON.
CommandAnswer pty_open(CommandContext& c) {
  const std::string search_path = effective_path(*c.state<Store>());
  auto opened = open_terminal(c.app(), *c.state<PtyRegistry>(), c.window(), c.record<PtyOpenOptions>("options"), search_path);
  if (auto* error = std::get_if<std::string>(&opened)) return CommandAnswer::error(*error);
  return CommandAnswer::json(nlohmann::json(std::get<std::uint64_t>(opened)));
}

// The terminal `id` names, after releasing the output held until its window listens; or the
// error to answer when the registry is broken or the terminal is gone.
std::variant<std::shared_ptr<Terminal>, CommandAnswer> listened_terminal(CommandContext& c, std::uint64_t id) {
  std::shared_ptr<Terminal> terminal;
  try {
    terminal = c.state<PtyRegistry>()->find(id);
  } catch (const PtyRegistryPoisoned&) {
    return CommandAnswer::error(kPoisoned);
  }
  if (!terminal) return CommandAnswer::error(missing(id));
  // Released before the caller writes or resizes, so output kept so far goes out ahead of whatever
  // that input causes. Once released, this does nothing.
  terminal->events().release();
  return terminal;
}

// A null answer means the data was sent or queued, not that the program has read it. If the reader
// thread fails to send queued data later, no command reports that.
CommandAnswer pty_write(CommandContext& c) {
  const std::uint64_t id = c.uint64("id");
  auto found = listened_terminal(c, id);
  // The variant holds an answer only on failure, and that answer goes back unchanged. Otherwise
  // the shared pointer keeps the terminal alive here, even if `pty_kill` takes it out meanwhile.
  if (auto* answer = std::get_if<CommandAnswer>(&found)) return std::move(*answer);
  if (auto error = std::get<std::shared_ptr<Terminal>>(found)->write(c.text("data")))
    return CommandAnswer::error("escrita no pty " + std::to_string(id) + ": " + *error);
  return CommandAnswer::null();
}

// Counts as a sign that the window listens, even when the size stays the same, because the lookup
// releases the held events first.
CommandAnswer pty_resize(CommandContext& c) {
  const std::uint64_t id = c.uint64("id");
  auto found = listened_terminal(c, id);
  if (auto* answer = std::get_if<CommandAnswer>(&found)) return std::move(*answer);
  if (auto error = std::get<std::shared_ptr<Terminal>>(found)->resize(size_from(c)))
    return CommandAnswer::error("resize do pty " + std::to_string(id) + ": " + *error);
  return CommandAnswer::null();
}

// Takes the entry out before killing, so a later write for the id answers that it does not exist.
// The reader thread holds its own reference and still sends the exit event.
CommandAnswer pty_kill(CommandContext& c) {
  std::shared_ptr<Terminal> terminal;
  try {
    terminal = c.state<PtyRegistry>()->take(c.uint64("id"));
  } catch (const PtyRegistryPoisoned&) {
    return CommandAnswer::error(kPoisoned);
  }
  // An unknown id is not an error: killing twice, or after the program has ended, also answers
  // null.
  if (terminal) terminal->kill();
  return CommandAnswer::null();
}

CommandAnswer pty_home_dir(CommandContext&) {
  std::string home;
  if (auto error = terminal_home_dir(home)) return CommandAnswer::error(*error);
  return CommandAnswer::json(nlohmann::json(home));
}

}  // namespace

// Binds each command name to its handler and parameters. The names given here are the keys the
// handlers read, such as "id" or "rows", so both must change together.
std::vector<CommandSpec> pty_commands() {
  using namespace param;
  return {
      {"pty_home_dir", CommandMode::Sync, {}, pty_home_dir},
      {"pty_kill", CommandMode::Sync, {state<PtyRegistry>("pty", "PtyRegistry"), uint64("id")}, pty_kill},
      {"pty_open", CommandMode::Sync, {window(), state<Store>("store", "Store"), state<PtyRegistry>("pty", "PtyRegistry"), record<PtyOpenOptions>("options", "PtyOpenOptions")}, pty_open},
      {"pty_resize", CommandMode::Sync, {state<PtyRegistry>("pty", "PtyRegistry"), uint64("id"), uint16("cols"), uint16("rows")}, pty_resize},
      {"pty_write", CommandMode::Sync, {state<PtyRegistry>("pty", "PtyRegistry"), uint64("id"), text("data")}, pty_write},
  };
}

}  // namespace korvane
