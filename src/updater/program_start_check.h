#pragma once
// Proving that an unpacked version's programs load and run on this machine before it is put in
// place: a program that needs a library or a symbol the machine lacks dies in the loader, before
// any code of its own could confirm the update or put the previous version back.

#include <chrono>
#include <filesystem>
#include <string>

#include "util/result.h"

namespace korvane {

// Starts each program in `folder` the quickest way it ends on its own — `korvane` in its
// self-check launch, `korvane-core` with its input closed — with every symbol bound at load
// (LD_BIND_NOW), output captured and `limit` for each. Answers the first line `korvane` wrote on
// standard output (its self-check line), or the first program that fails, as what it said: its
// first line on standard error, else "<name> terminou com código N" (or "pelo sinal N
// (SIGNAME)"), "<name> não terminou em <limit>" or "<name> não pôde ser executado: <system
// message>".
Result<std::string> check_programs_start(const std::filesystem::path& folder, std::chrono::milliseconds limit);

// Whether a self-check line names `version` ("korvane <version>"); else "o programa novo diz ser
// a versão <what it said>", or "o programa novo não disse sua versão" when it said nothing.
Result<> check_self_check_version(const std::string& said, const std::string& version);

}  // namespace korvane
