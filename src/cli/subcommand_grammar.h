#pragma once
// The full grammar of the command-line tool: global options, subcommands and their options,
// given to the command-line parser as a description. Nothing here prints; a refusal becomes
// a one-line usage error.

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace korvane {

// Parses the argument list (program path excluded) with the full grammar: a desktop launch
// for `open`, a usage error, or a command with its global options.
CommandLineOutcome cli_command_from_matches(const std::vector<std::string>& args);

// The usage-error text for a parser's rendered error: its first non-blank line without any
// leading "error: ", trimmed; "uso inválido" when there is no such line.
std::string usage_text_from_parser_error(const std::string& rendered);

}  // namespace korvane
