#pragma once
// Reads a call's argument text and converts declared parameters to their kinds.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/command.h"

namespace korvane {

// The parsed argument text of a call. Ill-formed UTF-8 is read as U+FFFD. Keys given twice are
// remembered by the top-level member they belong to, so that only a parameter whose value is
// ambiguous refuses the call.
struct ParsedArguments {
  nlohmann::json value;  // discarded (not an object) when unreadable
  // Top-level keys given more than once.
  std::set<std::string, std::less<>> duplicate_members;
  // For a top-level member, the first key given twice in one object anywhere inside its value.
  std::map<std::string, std::string, std::less<>> duplicate_inside;
};
ParsedArguments parse_arguments(std::string_view json_text);

// How a wrong value is named in a decoding error: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "a string", "a sequence", "a map".
std::string json_type_description(const nlohmann::json& value);

// Decodes every declared parameter of `spec` into `context`, in order. Answers the first
// failure's full error text, or nothing when every parameter decoded.
std::optional<std::string> decode_parameters(const CommandSpec& spec, const CommandCall& call,
                                             const ParsedArguments& args, CommandContext& context);

}  // namespace korvane
