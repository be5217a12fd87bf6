// The argument text of a call as the command table decodes it, against the declared
// parameters of every command. The first byte picks the command, the second whether the call
// carries a JSON argument text or a raw body with headers ("name: value" lines, a NUL, the
// body). Parameters naming a state object are left out: that lookup reads no input.
#include "commands/all_commands.h"
#include "commands/argument_decoder.h"
#include "fuzz_input.h"
#include "support/command_harness.h"

using namespace korvane;

namespace {

std::vector<CommandSpec> commands_without_states() {
  std::vector<CommandSpec> commands = all_commands();
  for (CommandSpec& command : commands)
    std::erase_if(command.params, [](const Param& p) { return p.kind == Param::Kind::State; });
  return commands;
}

RawRequest raw_request(fuzz::FuzzInput& input) {
  RawRequest raw;
  for (const std::string& line : fuzz::split_all(input.until('\0'), '\n')) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) raw.headers.emplace_back(line.substr(0, colon), line.substr(colon + 1));
  }
  raw.body = std::string(input.rest());
  for (const auto& [name, value] : raw.headers)
    if (const auto found = raw.header(name)) KORVANE_FUZZ_CHECK(found->find('\n') == std::string::npos);
  return raw;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::CommandHarness harness(std::vector<CommandSpec>{});
  static const std::vector<CommandSpec> commands = commands_without_states();
  fuzz::FuzzInput input(data, size);
  const CommandSpec& command = commands[input.byte() % commands.size()];
  const bool raw = input.byte() % 4 == 0;

  CommandCall call;
  call.name = std::string(command.name);
  call.window_label = "main";
  ParsedArguments args;
  if (raw) {
    call.raw = raw_request(input);
  } else {
    call.json_args = std::string(input.rest());
    args = parse_arguments(*call.json_args);
  }
  CommandContext context(harness.app(), command.name);
  (void)decode_parameters(command, call, args, context);
  return 0;
}
