#pragma once
// The identification of a conversation: 8 to 64 bytes of ASCII letters, digits and `-`.

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

bool is_valid_conversation_id(std::string_view id);

// "identificação de conversa inválida: " and the id as a quoted string with escapes, or none
// when the id is valid.
std::optional<std::string> conversation_id_violation(std::string_view id);

}  // namespace korvane
