#include "commands/command_table.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "commands/argument_decoder.h"

namespace korvane {

CommandTable::CommandTable(AppHandle& app, std::vector<CommandSpec> commands)
    : app_(app), commands_(std::move(commands)) {
  for (const auto& spec : commands_) {
    if (!by_name_.emplace(spec.name, &spec).second)
      throw std::logic_error("command declared twice: " + std::string(spec.name));
  }
}

const CommandSpec* CommandTable::find(std::string_view name) const {
  auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

CommandAnswer run_command(AppHandle& app, const CommandSpec& spec, const CommandCall& call) {
  if (!spec.body) return CommandAnswer::error("não implementado: " + std::string(spec.name));
  try {
    CommandContext context(app, spec.name);
    const ParsedArguments args = call.json_args ? parse_arguments(*call.json_args) : ParsedArguments{};
    if (auto failure = decode_parameters(spec, call, args, context)) return CommandAnswer::error(*failure);
    return spec.body(context);
  } catch (const std::exception& e) {
    return CommandAnswer::error("o comando `" + std::string(spec.name) + "` terminou de forma anormal: " + e.what());
  } catch (...) {
    return CommandAnswer::error("o comando `" + std::string(spec.name) + "` terminou de forma anormal");
  }
}

bool CommandTable::dispatch(CommandCall call) {
  const CommandSpec* spec = find(call.name);
  if (spec == nullptr) return false;
  if (spec->mode == CommandMode::Sync) {
    CommandAnswer answer = run_command(app_, *spec, call);
    call.reply(std::move(answer));
    return true;
  }
  auto moved = std::make_shared<CommandCall>(std::move(call));
  app_.runtime().spawn([this, spec, moved] {
    CommandAnswer answer = run_command(app_, *spec, *moved);
    moved->reply(std::move(answer));
  });
  return true;
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace korvane
