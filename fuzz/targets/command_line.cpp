// The command line: the input is the argument list, arguments separated by NUL bytes (the
// program path first, as the program receives it).
#include "cli/command_line.h"
#include "cli/subcommand_grammar.h"
#include "fuzz_input.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::vector<std::string> argv = fuzz::split_all(input.rest(), '\0');
  const CommandLineOutcome outcome = parse_command_line(argv);
  KORVANE_FUZZ_CHECK(parse_command_line(argv) == outcome);
  const std::optional<std::string> folder = folder_arg(argv);
  if (folder) KORVANE_FUZZ_CHECK(std::holds_alternative<DesktopLaunch>(outcome));
  if (const auto* error = std::get_if<UsageError>(&outcome)) KORVANE_FUZZ_CHECK(!error->message.empty());
  if (!argv.empty()) (void)cli_subcommand_known(argv.back());
  const std::vector<std::string> args(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  (void)cli_command_from_matches(args);
  (void)usage_text_from_parser_error(argv.empty() ? std::string() : argv.front());
  return 0;
}
