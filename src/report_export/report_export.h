#pragma once
// Saving the dashboard's PDF report where the user chooses: the bytes are checked before any
// dialog is shown, and the file is replaced in one rename so that it is never half written.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"
#include "util/result.h"

namespace korvane {

inline constexpr std::size_t kMaxReportBytes = 20971520;  // 20 MiB, inclusive

// Shows the save dialog and waits for the user's answer.
using AskSaveLocation = std::function<SaveFileChoice(const SaveFileRequest&)>;

// Checks `pdf`, asks where to save it (proposing `suggested_name`) and writes it there. Answers
// the written path, or none when the user cancelled; failures are the "invalid_pdf: " and
// "write_failed: " texts. A chosen name without the ".pdf" extension gets it; when the file of
// that name exists, the dialog is shown again with that name instead of replacing it unasked.
Result<std::optional<std::string>> export_report(std::string_view pdf, const std::string& suggested_name,
                                                 const AskSaveLocation& ask);

}  // namespace korvane
