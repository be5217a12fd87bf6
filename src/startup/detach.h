#pragma once
// Handing a terminal launch over to a detached copy of the program, so that closing the
// terminal does not end the application.

#include <cstdint>
#include <filesystem>
#include <string>

#include "log/app_log.h"
#include "util/result.h"

namespace korvane {

// "executável corrente indisponível: " and the system's description.
std::string current_exe_error(const std::string& system_error);

// Starts `executable` (or answers its error text) with the arguments "open" and the folder,
// KORVANE_GUI_DETACHED=1, in a new session with standard streams on /dev/null. Answers the
// child's id, or "não foi possível iniciar `<executable>`: <reason>".
Result<std::uint32_t> spawn_detached_gui(const Result<std::filesystem::path>& executable,
                                         const std::filesystem::path& folder);

// 0 for a started copy; for a failure prints "korvane: falha ao desacoplar o app do terminal: "
// and the text on standard error, writes "falha ao desacoplar: " and the text to `log` when
// given, and answers 1.
int report_detach_failure(const Result<std::uint32_t>& spawned, const AppLog* log);

}  // namespace korvane
