/*
 * Feeds argument lists to the command line parser and compares the whole outcome, which is a
 * desktop launch, a usage error or a command with its global options. The first table covers what
 * is settled when no ordinary subcommand leads, the second the subcommands with their options, and
 * the third the refusals and their wording. The tables put the program name in front of each list
 * before parsing, since the parser expects a complete argv. Two short tests at the end cover the
 * folder lookup and the exact set of subcommand names.
 */
#include <gtest/gtest.h>

#include "cli/command_line.h"

namespace korvane {
namespace {

using Args = std::vector<std::string>;

// Builds the expected global options from the defaults, so that a case spells out only what
// differs.
CliArgs with(auto change) {
  CliArgs args;
  change(args);
  return args;
}

// Text for failure messages only. A command is shown by its index in the variant, which tells its
// kind but not its options.
std::string describe(const CommandLineOutcome& outcome) {
  if (auto* launch = std::get_if<DesktopLaunch>(&outcome))
    return launch->folder ? "desktop launch with `" + *launch->folder + "`" : "desktop launch without folder";
  if (auto* usage = std::get_if<UsageError>(&outcome)) return "usage error: " + usage->message;
  return "command #" + std::to_string(std::get<CliInvocation>(outcome).command.index());
}

struct Case {
  const char* name;
  Args args;  // after the program path
  CommandLineOutcome expected;
};

// Folder rules: the first positional settles the folder, so a later `-C` is ignored even without a
// value, while a `-C` before it is a conflict. Among several `-C` options the last wins, and its
// value may begin with a hyphen. After `--` everything is positional, so `run` and `plan` there
// are folders, and a trailing `-q` is no longer an option.
TEST(CommandLine, PreScanDecidesLaunchRefusalOrCommand) {
  const CliArgs none;
  // Precedence between problems matters here. Help beats an unknown option, so `--what -h` shows
  // help, but it does not excuse a `-C` without its folder. A global option without a subcommand
  // is refused even after a folder, where an unknown option is let through. A bundle such as `-qx`
  // is rejected whole when one letter is foreign. `plan` and `ai-context` are passed through with
  // the rest of their arguments unparsed, though `-h` and `-q` after `plan` still take effect.
  const Case cases[] = {
      {"no arguments", {}, DesktopLaunch{}},
      {"one folder", {"F"}, DesktopLaunch{"F"}},
      {"folder then more positionals and an unknown option", {"F", "G", "--what"}, DesktopLaunch{"F"}},
      {"-C folder", {"-C", "F"}, DesktopLaunch{"F"}},
      {"--project=folder", {"--project=F"}, DesktopLaunch{"F"}},
      {"-Cfolder in one argument", {"-CF"}, DesktopLaunch{"F"}},
      {"--project folder", {"--project", "F"}, DesktopLaunch{"F"}},
      {"-C value starting with hyphen", {"-C", "-x"}, DesktopLaunch{"-x"}},
      {"last -C wins", {"-C", "A", "-C", "B"}, DesktopLaunch{"B"}},
      {"--project= alone", {"--project="}, DesktopLaunch{""}},
      {"-C before a folder", {"-C", "A", "F"}, UsageError{"`-C/--project` não combina com uma pasta posicional"}},
      {"-C after a folder is skipped", {"F", "-C", "A"}, DesktopLaunch{"F"}},
      {"-C after a folder without value", {"F", "-C"}, DesktopLaunch{"F"}},
      {"-C alone", {"-C"}, UsageError{"`-C` exige uma pasta"}},
      {"--project alone", {"--project"}, UsageError{"`--project` exige uma pasta"}},
      {"-h then -C", {"-h", "-C"}, UsageError{"`-C` exige uma pasta"}},
      {"-q alone", {"-q"}, UsageError{"opções globais exigem um subcomando (veja `korvane --help`)"}},
      {"--json alone", {"--json"}, UsageError{"opções globais exigem um subcomando (veja `korvane --help`)"}},
      {"bundle qv alone", {"-qv"}, UsageError{"opções globais exigem um subcomando (veja `korvane --help`)"}},
      {"folder then --no-color", {"F", "--no-color"},
       UsageError{"opções globais só valem com um subcomando (use `korvane open F` para abrir a pasta)"}},
      {"unknown option before folder", {"--what", "F"}, UsageError{"opção desconhecida `--what` (veja `korvane --help`)"}},
      {"unknown option with -h", {"--what", "-h"}, CliInvocation{none, cli::Help{}}},
      {"bundle with a foreign letter", {"-qx", "F"}, UsageError{"opção desconhecida `-qx` (veja `korvane --help`)"}},
      {"bundle Vh", {"-Vh"}, CliInvocation{none, cli::Version{}}},
      {"--version", {"--version"}, CliInvocation{none, cli::Version{}}},
      {"-h then logs", {"-h", "logs"}, CliInvocation{none, cli::Help{"logs"}}},
      {"-h then a folder", {"-h", "F"}, CliInvocation{none, cli::Help{}}},
      {"-h with a topic behind --", {"-h", "--", "status"}, CliInvocation{none, cli::Help{"status"}}},
      {"-- then run", {"--", "run"}, DesktopLaunch{"run"}},
      {"-- then hyphen text", {"--", "-x"}, DesktopLaunch{"-x"}},
      {"-- alone", {"--"}, DesktopLaunch{}},
      {"-- folder -q", {"--", "F", "-q"}, DesktopLaunch{"F"}},
      {"plan with anything after", {"plan", "x", "--what"}, CliInvocation{none, cli::PassThrough{"plan"}}},
      {"plan -q", {"plan", "-q"}, CliInvocation{with([](CliArgs& a) { a.quiet = true; }), cli::PassThrough{"plan"}}},
      {"ai-context", {"ai-context"}, CliInvocation{none, cli::PassThrough{"ai-context"}}},
      {"plan -h", {"plan", "-h"}, CliInvocation{none, cli::Help{"plan"}}},
      {"-- plan", {"--", "plan"}, DesktopLaunch{"plan"}},
      {"empty argument", {""}, DesktopLaunch{""}},
      {"single hyphen", {"-"}, DesktopLaunch{"-"}},
      {"case matters for subcommands", {"Status"}, DesktopLaunch{"Status"}},
  };
  for (const auto& c : cases) {
    // The first element stands for the program path and is not parsed as an argument.
    Args argv{"korvane"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto actual = parse_command_line(argv);
    EXPECT_EQ(actual, c.expected) << c.name << ": got " << describe(actual) << ", expected " << describe(c.expected);
  }
}

// Global options are accepted after the subcommand as well as before it, and land in the shared
// options rather than in the subcommand's own.
TEST(CommandLine, FullGrammarGivesTheSubcommandAndItsOptions) {
  const CliArgs none;
  RunFlags all_flags;
  all_flags.engine = "codex";
  // The blanks around the model are kept as typed, whereas ` 7 ` given to `--max-cycles` in the
  // same case is trimmed to 7.
  all_flags.model = " gpt x ";
  all_flags.from = 2;
  all_flags.max_cycles = 7;
  // A value may begin with a hyphen when it follows `--test-cmd` as a separate argument.
  all_flags.test_cmd = "-make check";
  all_flags.keep_going = all_flags.no_verify = all_flags.detach = true;
  all_flags.effort = "xhigh";
  all_flags.phases = "p.md";
  // `__supervise` takes the same flags as `run` but yields its own command type.
  RunFlags detach;
  detach.detach = true;
  // `open` never becomes a command: it ends as a desktop launch, and its own folder beats one
  // given with `-C`, so `open B -C A` opens B. For `status`, the same option fills the project
  // instead. Quiet and verbose exclude each other, bundled or apart, and `open` checks this too
  // although it drops the options. A run reference holds either a run id as text or a session
  // number, which is why the number is written as a 64-bit integer.
  const Case cases[] = {
      {"status", {"status"}, CliInvocation{none, cli::Status{}}},
      {"status --json -q", {"status", "--json", "-q"},
       CliInvocation{with([](CliArgs& a) { a.json = a.quiet = true; }), cli::Status{}}},
      {"status -C value", {"status", "-C", "P"}, CliInvocation{with([](CliArgs& a) { a.project = "P"; }), cli::Status{}}},
      {"doctor", {"doctor"}, CliInvocation{none, cli::Doctor{}}},
      {"engines", {"engines"}, CliInvocation{none, cli::Engines{}}},
      {"engines set-path", {"engines", "set-path", "claude", "/x/claude", "--no-color"},
       CliInvocation{with([](CliArgs& a) { a.no_color = true; }), cli::Engines{cli::SetPath{"claude", "/x/claude"}}}},
      {"run with every flag",
       {"run", "--engine", "codex", "--model= gpt x ", "--from", "2", "--max-cycles", " 7 ", "--test-cmd", "-make check",
        "--keep-going", "--no-verify", "--effort", "xhigh", "--phases=p.md", "--detach"},
       CliInvocation{none, cli::Run{all_flags}}},
      {"__supervise --detach", {"__supervise", "--detach"}, CliInvocation{none, cli::Supervise{detach}}},
      {"logs", {"logs"}, CliInvocation{none, cli::Logs{}}},
      {"logs text -f", {"logs", "qualquer", "-f"}, CliInvocation{none, cli::Logs{"qualquer", true}}},
      {"cancel --force", {"cancel", "run-1", "--force"}, CliInvocation{none, cli::Cancel{"run-1", true}}},
      {"history --limit", {"history", "--limit", "5"}, CliInvocation{none, cli::History{5, std::nullopt}}},
      {"history show run id", {"history", "show", "run-0501-130405"},
       CliInvocation{none, cli::History{std::nullopt, RunRef{"run-0501-130405"}}}},
      {"history show session", {"history", "show", "session:42"},
       CliInvocation{none, cli::History{std::nullopt, RunRef{std::int64_t{42}}}}},
      {"update --check", {"update", "--check"}, CliInvocation{none, cli::Update{true}}},
      {"open", {"open"}, DesktopLaunch{}},
      {"open folder", {"open", "F"}, DesktopLaunch{"F"}},
      {"open -q", {"open", "-q"}, DesktopLaunch{}},
      {"-C before open", {"-C", "A", "open"}, DesktopLaunch{"A"}},
      {"open folder then -C", {"open", "B", "-C", "A"}, DesktopLaunch{"B"}},
      {"open -q -v", {"open", "-q", "-v"}, UsageError{"`-q/--quiet` e `-v/--verbose` não podem ser usados juntos"}},
      {"status -qv", {"status", "-qv"}, UsageError{"`-q/--quiet` e `-v/--verbose` não podem ser usados juntos"}},
      {"history --limit and show", {"history", "--limit", "3", "show", "session:1"},
       UsageError{"`--limit` não se aplica a `history show`"}},
  };
  for (const auto& c : cases) {
    Args argv{"korvane"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto actual = parse_command_line(argv);
    EXPECT_EQ(actual, c.expected) << c.name << ": got " << describe(actual) << ", expected " << describe(c.expected);
  }
}

// Covers numeric limits, malformed references, missing or extra arguments, and values given to
// flags that take none.
TEST(CommandLine, FullGrammarRefusalsAreOneLineUsageErrors) {
  // Two limits give two messages for `--from`: 4294967296 is 2^32, a valid number that does not
  // fit 32 bits, so it is too large, while twenty nines overflow even 64 bits and count as no
  // integer at all. Session numbers are signed, so 9223372036854775808, which is 2^63, is one too
  // many. Long options must be written in full, and a flag refuses any attached value, even `true`
  // or an empty one.
  const struct {
    const char* name;
    Args args;
    std::string contains;  // empty: any one-line message
  } cases[] = {
      {"--from 0", {"run", "--from", "0"}, "`0` não é um inteiro ≥ 1"},
      {"--from with plus sign", {"run", "--from", "+3"}, "`+3` não é um inteiro ≥ 1"},
      {"--from above u32", {"run", "--from", "4294967296"}, "`4294967296` é grande demais"},
      {"--from above u64", {"run", "--from", "99999999999999999999"}, "`99999999999999999999` não é um inteiro ≥ 1"},
      {"--model attached hyphen", {"run", "--model=-x"}, "`-x` não é um modelo válido"},
      {"--model blank", {"run", "--model=   "}, "`   ` não é um modelo válido"},
      {"--limit 0", {"history", "--limit", "0"}, "`0` não é um inteiro ≥ 1"},
      {"show session 0", {"history", "show", "session:0"}, "`session:0` não é `run-MMDD-HHMMSS` nem `session:<n>`"},
      {"show negative session", {"history", "show", "session:-4"}, "`session:-4` não é `run-MMDD-HHMMSS` nem `session:<n>`"},
      {"show session above i64", {"history", "show", "session:9223372036854775808"},
       "`session:9223372036854775808` não é `run-MMDD-HHMMSS` nem `session:<n>`"},
      {"show run id too long", {"history", "show", "run-0501-1304051"},
       "`run-0501-1304051` não é `run-MMDD-HHMMSS` nem `session:<n>`"},
      {"show without id", {"history", "show"}, ""},
      {"engine with capital letter", {"run", "--engine", "Claude"}, ""},
      {"effort outside the list", {"run", "--effort", "max"}, ""},
      {"set-path without path", {"engines", "set-path", "claude"}, ""},
      {"status with extra positional", {"status", "x"}, ""},
      {"unknown option after subcommand", {"status", "--what"}, ""},
      {"abbreviated long option", {"run", "--eng", "claude"}, ""},
      {"flag given true", {"run", "--keep-going=true"}, "a opção `--keep-going` não aceita valor"},
      {"flag given 1", {"run", "--detach=1"}, "a opção `--detach` não aceita valor"},
      {"global flag given a value after the subcommand", {"status", "--json=1"}, "a opção `--json` não aceita valor"},
      {"flag given an empty value", {"update", "--check="}, "a opção `--check` não aceita valor"},
  };
  for (const auto& c : cases) {
    Args argv{"korvane"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto actual = parse_command_line(argv);
    const auto* usage = std::get_if<UsageError>(&actual);
    // Has to be fatal, because the lines below dereference the pointer.
    ASSERT_NE(usage, nullptr) << c.name << ": got " << describe(actual);
    EXPECT_FALSE(usage->message.empty()) << c.name;
    EXPECT_EQ(usage->message.find('\n'), std::string::npos) << c.name << ": " << usage->message;
    // An empty `contains` is found at position 0, so those cases rest on the two checks above.
    EXPECT_NE(usage->message.find(c.contains), std::string::npos) << c.name << ": " << usage->message;
  }
}

// No folder comes back in three situations: a launch without one, a command, and a refused command
// line.
TEST(CommandLine, FolderArgAnswersOnlyForADesktopLaunch) {
  EXPECT_EQ(folder_arg({"korvane", "open", "F"}), "F");
  EXPECT_EQ(folder_arg({"korvane"}), std::nullopt);
  EXPECT_EQ(folder_arg({"korvane", "status"}), std::nullopt);
  EXPECT_EQ(folder_arg({"korvane", "-q"}), std::nullopt);
}

TEST(CommandLine, SubcommandNamesAreExact) {
  for (const char* name : {"open", "doctor", "engines", "run", "status", "logs", "cancel", "history", "update", "plan",
                           "init", "ai-context", "__supervise"})
    EXPECT_TRUE(cli_subcommand_known(name)) << name;
  // `set-path` and `show` exist only beneath another subcommand, and `help` is reached through the
  // option. Case and the leading underscores count.
  for (const char* name : {"Open", "help", "set-path", "show", "", "supervise"}) EXPECT_FALSE(cli_subcommand_known(name)) << name;
}

}  // namespace
}  // namespace korvane
