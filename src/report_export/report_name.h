#pragma once
// The file name proposed in the report's save dialog, from the suggested-name header.

#include <optional>
#include <string>

namespace korvane {

inline constexpr const char* kFallbackReportName = "painel.pdf";

// The header's text (base64url of UTF-8) reduced to a safe file name ending in ".pdf": only
// the part after the last slash or backslash, without control characters and `"*:<>?|`,
// trimmed, its stem at most 120 characters. A missing or undecodable header, or nothing left,
// gives "painel.pdf".
std::string suggested_report_name(const std::optional<std::string>& header);

}  // namespace korvane
