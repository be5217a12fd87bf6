/*
 * Indexes the command specs by name and turns a call into at most one answer. dispatch looks the
 * name up, then runs the command in place or spawns it on the runtime; both ways go through
 * run_command, which decodes into a CommandContext, calls the body and maps exceptions to error
 * texts. An empty result from run_command means the body took the reply over, so dispatch sends
 * nothing.
 */
#include "commands/command_table.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "commands/argument_decoder.h"

namespace korvane {

CommandTable::CommandTable(AppHandle& app, std::vector<CommandSpec> commands)
    : app_(app), commands_(std::move(commands)) {
  // The map keeps pointers into commands_, so that vector must not be resized or reassigned after
  // this loop.
  for (const auto& spec : commands_) {
    if (!by_name_.emplace(spec.name, &spec).second)
      throw std::logic_error("command declared twice: " + std::string(spec.name));
  }
}

const CommandSpec* CommandTable::find(std::string_view name) const {
  auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

std::optional<CommandAnswer> run_command(AppHandle& app, const CommandSpec& spec, const CommandCall& call) {
  if (!spec.body) return CommandAnswer::error("não implementado: " + std::string(spec.name));
  CommandContext context(app, spec.name);
  context.set_reply(call.reply);
  // A body that already handed its reply on answers its abnormal end through that reply.
  auto abnormal = [&](std::string text) -> std::optional<CommandAnswer> {
    CommandAnswer answer = CommandAnswer::error(std::move(text));
    if (!context.answers_later()) return answer;
    context.answer_later()(std::move(answer));
    return std::nullopt;
  };
  try {
    const ParsedArguments args = call.json_args ? parse_arguments(*call.json_args) : ParsedArguments{};
    // A decoding failure is answered with its own text and the body never starts; only exceptions
    // get the "terminou de forma anormal" wording.
    if (auto failure = decode_parameters(spec, call, args, context)) return CommandAnswer::error(*failure);
    CommandAnswer answer = spec.body(context);
    if (context.answers_later()) return std::nullopt;
    return answer;
  } catch (const std::exception& e) {
    return abnormal("o comando `" + std::string(spec.name) + "` terminou de forma anormal: " + e.what());
  } catch (...) {
    return abnormal("o comando `" + std::string(spec.name) + "` terminou de forma anormal");
  }
}

bool CommandTable::dispatch(CommandCall call) {
  const CommandSpec* spec = find(call.name);
  if (spec == nullptr) return false;
  if (spec->mode == CommandMode::Sync) {
    if (auto answer = run_command(app_, *spec, call)) call.reply(std::move(*answer));
    return true;
  }
  // The task outlives this call, so it shares ownership of the arguments and the reply. It also
  // captures this and spec, so the table must outlive its tasks.
  auto moved = std::make_shared<CommandCall>(std::move(call));
  app_.runtime().spawn([this, spec, moved] {
    if (auto answer = run_command(app_, *spec, *moved)) moved->reply(std::move(*answer));
  });
  return true;
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace korvane
