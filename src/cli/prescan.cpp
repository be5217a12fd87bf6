// The first stage of the command line: a hand-written scan that knows only the global options
// and the first positional argument.
#include <array>
#include <string_view>

#include "cli/command_line.h"
#include "cli/subcommand_grammar.h"

namespace korvane {
namespace {

// What scan gathers in one pass, for decide to judge afterwards. Only the first positional and the
// first unrecognised option are kept, and project stays out of globals until decide copies it in.
struct PreScan {
  std::optional<std::string> project;
  std::optional<std::string> positional;
  std::optional<std::string> unrecognised;
  CliArgs globals;
  bool version = false;
  bool help = false;
  // Set by quiet, verbose, json and no-color but not by project, because a project alone is a
  // valid desktop launch.
  bool global_given = false;
  bool after_double_dash = false;
};

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_short_flag_bundle(std::string_view a) {
  // Single flags are matched one by one in scan, so a bundle has at least two letters: "-qv"
  // passes, "-qx" does not.
  if (a.size() < 3 || a[0] != '-' || a[1] == '-') return false;
  return a.substr(1).find_first_not_of("Vhqv") == std::string_view::npos;
}

// Applies one of the single-letter flags V, h, q, v.
void apply_short_flag(PreScan& s, char letter) {
  switch (letter) {
    case 'V': s.version = true; break;
    case 'h': s.help = true; break;
    case 'q': s.globals.quiet = s.global_given = true; break;
    case 'v': s.globals.verbose = s.global_given = true; break;
  }
}

// Scans the arguments; answers a usage error when a `-C`/`--project` lacks its folder.
std::optional<UsageError> scan(const std::vector<std::string>& argv, PreScan& s) {
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a == "--") {
      if (!s.positional && i + 1 < argv.size()) {
        // The argument after "--" is positional even when it looks like an option or a subcommand:
        // "-- run" opens the folder "run".
        s.positional = argv[i + 1];
        s.after_double_dash = true;
      }
      break;
    }
    if (a == "-V" || a == "--version") s.version = true;
    else if (a == "-h" || a == "--help") s.help = true;
    else if (a == "-q" || a == "--quiet") apply_short_flag(s, 'q');
    else if (a == "-v" || a == "--verbose") apply_short_flag(s, 'v');
    else if (a == "--json") s.globals.json = s.global_given = true;
    else if (a == "--no-color") s.globals.no_color = s.global_given = true;
    else if (a == "-C" || a == "--project") {
      if (i + 1 == argv.size()) {
        if (!s.positional) return UsageError{"`" + a + "` exige uma pasta"};
        continue;
      }
      ++i;
      // After a positional the value is skipped but not stored, so that it is not read as a flag
      // itself.
      if (!s.positional) s.project = argv[i];
    } else if (starts_with(a, "--project=") && !s.positional) {
      s.project = a.substr(10);
    } else if (starts_with(a, "-C") && a.size() > 2 && !s.positional) {
      s.project = a.substr(2);
    } else if (is_short_flag_bundle(a)) {
      for (char letter : std::string_view(a).substr(1)) apply_short_flag(s, letter);
    } else if (a.size() >= 2 && a[0] == '-') {
      // Options after the positional may belong to a subcommand's own grammar, so they are not
      // refused at this stage.
      if (!s.unrecognised && !s.positional) s.unrecognised = a;
    } else if (!s.positional) {
      s.positional = a;
    }
  }
  return std::nullopt;
}

CommandLineOutcome decide(const std::vector<std::string>& argv, const PreScan& s) {
  CliArgs args = s.globals;
  args.project = s.project;
  // Version and help win over an unknown option, and version wins over help.
  if (s.unrecognised && !s.version && !s.help)
    return UsageError{"opção desconhecida `" + *s.unrecognised + "` (veja `korvane --help`)"};
  if (s.version) return CliInvocation{args, cli::Version{}};
  if (s.help) {
    cli::Help help;
    // An unknown word drops the topic rather than failing: "-h run" gives the topic "run", "-h
    // foo" gives none.
    if (s.positional && cli_subcommand_known(*s.positional)) help.topic = s.positional;
    return CliInvocation{args, help};
  }
  if (!s.positional) {
    if (s.global_given) return UsageError{"opções globais exigem um subcomando (veja `korvane --help`)"};
    return DesktopLaunch{s.project};
  }
  const std::string& p = *s.positional;
  if (!s.after_double_dash) {
    // Tested before the general lookup, which knows these three names too and would send them to
    // the full grammar.
    if (p == "plan" || p == "init" || p == "ai-context") return CliInvocation{args, cli::PassThrough{p}};
    // The full grammar gets all arguments again, minus the program path, not what the scan
    // collected.
    if (cli_subcommand_known(p)) return cli_command_from_matches({argv.begin() + 1, argv.end()});
  }
  if (s.global_given)
    return UsageError{"opções globais só valem com um subcomando (use `korvane open " + p + "` para abrir a pasta)"};
  // "-C a b" names two folders, so neither is chosen.
  if (s.project) return UsageError{"`-C/--project` não combina com uma pasta posicional"};
  return DesktopLaunch{p};
}

}  // namespace

bool cli_subcommand_known(const std::string& name) {
  // The pass-through names must be listed too, so that help can take them as a topic.
  static constexpr std::array<std::string_view, 13> names = {
      "open", "doctor", "engines", "run", "status", "logs", "cancel",
      "history", "update", "plan", "init", "ai-context", "__supervise"};
  for (auto known : names)
    if (name == known) return true;
  return false;
}

CommandLineOutcome parse_command_line(const std::vector<std::string>& argv) {
  PreScan s;
  // scan stops at once on a missing folder, so that error comes even when -V or -h was given.
  if (auto refusal = scan(argv, s)) return *refusal;
  return decide(argv, s);
}

std::optional<std::string> folder_arg(const std::vector<std::string>& argv) {
  auto outcome = parse_command_line(argv);
  if (auto* launch = std::get_if<DesktopLaunch>(&outcome)) return launch->folder;
  return std::nullopt;
}

}  // namespace korvane
