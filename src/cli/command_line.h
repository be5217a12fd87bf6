#pragma once
// The command line of the executable: a desktop launch (with an optional folder), a usage
// error, or one of the command-line tool's subcommands. Parsing prints nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

// The global options of the command-line tool.
struct CliArgs {
  bool json = false;
  std::optional<std::string> project;
  bool quiet = false;
  bool verbose = false;
  bool no_color = false;
  bool operator==(const CliArgs&) const = default;
};

// The options of `run` and `__supervise`.
struct RunFlags {
  std::optional<std::string> engine;
  std::optional<std::string> model;
  std::optional<std::uint32_t> from;
  std::optional<std::uint32_t> max_cycles;
  std::optional<std::string> test_cmd;
  bool keep_going = false;
  bool no_verify = false;
  std::optional<std::string> effort;
  std::optional<std::string> phases;
  bool detach = false;
  bool operator==(const RunFlags&) const = default;
};

// The value of `history show`: a run id (`run-MMDD-HHMMSS`) or a session number.
struct RunRef {
  std::variant<std::string, std::int64_t> value;
  bool operator==(const RunRef&) const = default;
};

namespace cli {
struct Version { bool operator==(const Version&) const = default; };
struct Help {
  std::optional<std::string> topic;
  bool operator==(const Help&) const = default;
};
struct Doctor { bool operator==(const Doctor&) const = default; };
struct SetPath {
  std::string engine;
  std::string path;
  bool operator==(const SetPath&) const = default;
};
struct Engines {
  std::optional<SetPath> set_path;
  bool operator==(const Engines&) const = default;
};
struct Run {
  RunFlags flags;
  bool operator==(const Run&) const = default;
};
struct Status { bool operator==(const Status&) const = default; };
struct Logs {
  std::optional<std::string> run_id;
  bool follow = false;
  bool operator==(const Logs&) const = default;
};
struct Cancel {
  std::optional<std::string> run_id;
  bool force = false;
  bool operator==(const Cancel&) const = default;
};
struct History {
  std::optional<std::uint64_t> limit;
  std::optional<RunRef> show;
  bool operator==(const History&) const = default;
};
struct Update {
  bool check = false;
  bool operator==(const Update&) const = default;
};
struct PassThrough {
  std::string name;
  bool operator==(const PassThrough&) const = default;
};
struct Supervise {
  RunFlags flags;
  bool operator==(const Supervise&) const = default;
};
}  // namespace cli

using CliCommand = std::variant<cli::Version, cli::Help, cli::Doctor, cli::Engines, cli::Run, cli::Status,
                                cli::Logs, cli::Cancel, cli::History, cli::Update, cli::PassThrough, cli::Supervise>;

// A desktop launch with the folder text exactly as written (possibly empty or relative).
struct DesktopLaunch {
  std::optional<std::string> folder;
  bool operator==(const DesktopLaunch&) const = default;
};
struct UsageError {
  std::string message;
  bool operator==(const UsageError&) const = default;
};
struct CliInvocation {
  CliArgs args;
  CliCommand command;
  bool operator==(const CliInvocation&) const = default;
};

using CommandLineOutcome = std::variant<DesktopLaunch, UsageError, CliInvocation>;

// Decides what the argument list (program path first, skipped) asks for. Only the global
// options and the first positional are looked at, unless that positional names a subcommand
// of the full grammar.
CommandLineOutcome parse_command_line(const std::vector<std::string>& argv);

// Whether `name` is a subcommand name, compared byte for byte.
bool cli_subcommand_known(const std::string& name);

// The folder text of a desktop launch; none for a launch without folder and for every other
// outcome.
std::optional<std::string> folder_arg(const std::vector<std::string>& argv);

}  // namespace korvane
