#pragma once
// Proving that an unpacked version's programs load and run on this machine before it is put in
// place: a program that needs a library the machine lacks dies in the loader, before any code
// of its own could confirm the update or put the previous version back.

#include <chrono>
#include <filesystem>

#include "util/result.h"

namespace korvane {

// Starts each program in `folder` the quickest way it ends on its own — `korvane` in its
// self-check launch, `korvane-core` with its input closed — with output captured and `limit`
// for each. Answers the first one that fails, as what it said: its first line on standard
// error, else "<name> terminou com código N" (or "pelo sinal N (SIGNAME)"), "<name> não terminou
// em <limit>" or "<name> não pôde ser executado: <system message>".
Result<> check_programs_start(const std::filesystem::path& folder, std::chrono::milliseconds limit);

}  // namespace korvane
