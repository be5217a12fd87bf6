#include "updater/program_start_check.h"

#include <signal.h>
#include <string.h>

#include <string>
#include <system_error>
#include <vector>

#include "platform/child_process.h"
#include "startup/self_check.h"
#include "util/duration_text.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxSaid = 500;

// The first line of `text` with visible content, without its surrounding white space; capped.
std::string first_line(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const auto first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos) {
      line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
      return line.size() > kMaxSaid ? line.substr(0, kMaxSaid) + "…" : line;
    }
    start = end + 1;
  }
  return "";
}

std::string ending_text(const std::string& name, const ExitStatus& status) {
  if (status.signal == 0) return name + " terminou com código " + std::to_string(status.code);
  std::string text = name + " terminou pelo sinal " + std::to_string(status.signal);
  if (const char* abbreviation = sigabbrev_np(status.signal)) text += std::string(" (SIG") + abbreviation + ")";
  return text;
}

// Answers the first line the program wrote on standard output.
Result<std::string> check_one(const std::string& name, ChildSpec spec, std::chrono::milliseconds limit) {
  // A symbol missing from a library that is present fails here, as a missing library does,
  // rather than at the first call of it in a real start.
  spec.env.emplace_back("LD_BIND_NOW", "1");
  CapturedRun run;
  try {
    run = run_captured(std::move(spec), limit);
  } catch (const std::system_error& error) {
    return Failure{name + " não pôde ser executado: " + error.code().message()};
  }
  if (run.timed_out) return Failure{name + " não terminou em " + duration_text(limit)};
  if (run.status.success()) return first_line(run.out);
  const std::string said = first_line(run.err);
  return Failure{said.empty() ? ending_text(name, run.status) : said};
}

}  // namespace

Result<std::string> check_programs_start(const fs::path& folder, std::chrono::milliseconds limit) {
  ChildSpec program{(folder / "korvane").string(), {}, folder.string(), {{kSelfCheckVariable, "1"}}};
  auto said = check_one("korvane", program, limit);
  if (!said) return said;
  // The core serves requests on its input until it ends: closed at once, it ends at once.
  ChildSpec core{(folder / "korvane-core").string(), {}, folder.string(), {}};
  core.stdin_mode = StdioMode::Null;
  if (auto started = check_one("korvane-core", core, limit); !started) return started;
  return said;
}

Result<> check_self_check_version(const std::string& said, const std::string& version) {
  if (said == self_check_line(version)) return {};
  if (said.empty()) return Failure{"o programa novo não disse sua versão"};
  const std::string prefix = self_check_line("");
  const std::string named = said.rfind(prefix, 0) == 0 ? said.substr(prefix.size()) : said;
  return Failure{"o programa novo diz ser a versão " + named};
}

}  // namespace korvane
