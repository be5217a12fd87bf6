#pragma once
// The command table: the only road from a page to the backend. It finds a command by its
// exact name, decodes the declared parameters, runs the body on the main thread (sync) or as
// a task on the runtime (async), and answers each handled call exactly once.

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/command.h"

namespace korvane {

class CommandTable {
 public:
  CommandTable(AppHandle& app, std::vector<CommandSpec> commands);

  // Handles one call. Answers false, without answering or running anything, when the name is
  // not in the table (the host then answers "Command <name> not found"). A synchronous
  // command runs within this call; the host calls it on the main thread.
  bool dispatch(CommandCall call);

  const std::vector<CommandSpec>& commands() const { return commands_; }

 private:
  const CommandSpec* find(std::string_view name) const;

  AppHandle& app_;
  std::vector<CommandSpec> commands_;
  std::unordered_map<std::string_view, const CommandSpec*> by_name_;
};

// Runs one decoded call of `spec` to its answer: decoding, the body, and the text for a body
// that ends abnormally. Answers nothing when the body took the reply over to answer later
// (`CommandContext::answer_later`). Never throws.
std::optional<CommandAnswer> run_command(AppHandle& app, const CommandSpec& spec, const CommandCall& call);

// The text a host answers for a name outside the table.
std::string command_not_found(std::string_view name);

}  // namespace korvane
