/*
 * Describes the command line to CLI11, lets it parse the arguments, and turns what it matched into
 * typed commands. `build_cli_definition` binds the parser's options to the fields of a `Matches`,
 * the parse fills them, and the `..._from_matches` readers convert them afterwards. Text with a
 * format is checked during the parse and converted in the readers by the same value parser, so the
 * readers can dereference its result. A scan for flags written with a value runs before the parse,
 * and rules that span several options are checked after it.
 */
#include "cli/subcommand_grammar.h"

#include <CLI/CLI.hpp>

#include <set>
#include <sstream>

#include "cli/value_parsers.h"
#include "util/white_space.h"

namespace korvane {
namespace {

// Where the parser leaves what it matched; texts are converted by the readers below.
struct GlobalMatches {
  bool json = false, quiet = false, verbose = false, no_color = false;
  std::string project;
  // Kept so that the reader can ask whether the option occurred, which the text alone does not
  // tell.
  CLI::Option* project_option = nullptr;
};

// Numbers stay as text here: their check runs the value parser, whose message then becomes the
// refusal, and the reader converts them later.
struct RunFlagMatches {
  std::string engine, model, from, max_cycles, test_cmd, effort, phases;
  bool keep_going = false, no_verify = false, detach = false;
  CLI::App* command = nullptr;
};

// The parser's options hold references to these fields, so the object must stay in place from the
// definition until the parse has ended.
struct Matches {
  GlobalMatches globals;
  std::string open_path;
  CLI::App *open = nullptr, *doctor = nullptr, *engines = nullptr, *set_path = nullptr, *status = nullptr,
           *logs = nullptr, *cancel = nullptr, *history = nullptr, *show = nullptr, *update = nullptr;
  std::string set_path_engine, set_path_path;
  RunFlagMatches run, supervise;
  std::string logs_run_id, cancel_run_id;
  bool logs_follow = false, cancel_force = false;
  std::string history_limit, show_id;
  bool update_check = false;
};

// `get_option` throws for a name that `app` does not define, so names passed here must match those
// in the definition.
bool given(const CLI::App* app, const std::string& option) { return app->get_option(option)->count() > 0; }

// Presence is decided by the occurrence count, not by the text, so an empty value stays distinct
// from an absent option.
std::optional<std::string> text_if_given(const CLI::App* app, const std::string& option, const std::string& value) {
  return given(app, option) ? std::optional<std::string>(value) : std::nullopt;
}

// A parser check built from a value parser: the refusal message, or nothing.
template <class Parse>
CLI::Validator value_parser(Parse parse, const std::string& name) {
  // CLI11 takes an empty string from a check as acceptance, so a parser's error text must not be
  // empty. The parsed value is dropped here; the readers parse again.
  return CLI::Validator(
      [parse](std::string& text) {
        auto parsed = parse(text);
        return parsed ? std::string() : parsed.error();
      },
      "", name);
}

CLI::Validator engine_value_parser() { return CLI::IsMember({"claude", "codex", "cursor"}); }

void define_cli_args(CLI::App& root, GlobalMatches& m) {
  root.add_flag("--json", m.json);
  m.project_option = root.add_option("-C,--project", m.project)->option_text("PASTA");
  // A repeated option takes its last value: `-C a -C b` gives `b`. The other single-valued options
  // keep CLI11's default, which refuses repetition.
  m.project_option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  root.add_flag("-q,--quiet", m.quiet);
  root.add_flag("-v,--verbose", m.verbose);
  root.add_flag("--no-color", m.no_color);
}

// Shared by `run` and `__supervise`, each with its own `RunFlagMatches`, so both accept the same
// flags without mixing their values.
void define_run_flags(CLI::App& command, RunFlagMatches& m) {
  m.command = &command;
  command.add_option("--engine", m.engine)->option_text("ENGINE")->check(engine_value_parser());
  command.add_option("--model", m.model)->option_text("MODEL")->check(value_parser(parse_model, "MODEL"));
  command.add_option("--from", m.from)->option_text("FROM")->check(value_parser(parse_positive_u32, "FROM"));
  command.add_option("--max-cycles", m.max_cycles)
      ->option_text("MAX_CYCLES")
      ->check(value_parser(parse_positive_u32, "MAX_CYCLES"));
  command.add_option("--test-cmd", m.test_cmd)->option_text("TEST_CMD");
  command.add_flag("--keep-going", m.keep_going);
  command.add_flag("--no-verify", m.no_verify);
  command.add_option("--effort", m.effort)->option_text("EFFORT")->check(CLI::IsMember({"low", "medium", "high", "xhigh"}));
  command.add_option("--phases", m.phases)->option_text("PHASES");
  command.add_flag("--detach", m.detach);
}

void build_cli_definition(CLI::App& root, Matches& m) {
  // Called without a name, these remove the built-in help options. Subcommands copy the parent's
  // help settings when created, so this has to come before them.
  root.set_help_flag();
  root.set_help_all_flag();
  // Lets an option unknown to a subcommand reach its parent, so `status --json` works like `--json
  // status`. Subcommands inherit the setting at creation, hence its place before them.
  root.fallthrough();
  // Exactly one top-level subcommand must be given; `command_from_matches` relies on this for its
  // final return.
  root.require_subcommand(1);
  define_cli_args(root, m.globals);

  m.open = root.add_subcommand("open");
  m.open->add_option("PATH", m.open_path);
  m.doctor = root.add_subcommand("doctor");
  m.engines = root.add_subcommand("engines");
  // `engines` is valid both alone and with `set-path`.
  m.engines->require_subcommand(0, 1);
  m.set_path = m.engines->add_subcommand("set-path");
  m.set_path->add_option("ENGINE", m.set_path_engine)->required()->check(engine_value_parser());
  m.set_path->add_option("PATH", m.set_path_path)->required();
  define_run_flags(*root.add_subcommand("run"), m.run);
  m.status = root.add_subcommand("status");
  m.logs = root.add_subcommand("logs");
  m.logs->add_option("RUN_ID", m.logs_run_id);
  m.logs->add_flag("-f,--follow", m.logs_follow);
  m.cancel = root.add_subcommand("cancel");
  m.cancel->add_option("RUN_ID", m.cancel_run_id);
  m.cancel->add_flag("--force", m.cancel_force);
  m.history = root.add_subcommand("history");
  m.history->require_subcommand(0, 1);
  m.history->add_option("--limit", m.history_limit)
      ->option_text("LIMIT")
      ->check(value_parser(parse_positive_u64, "LIMIT"));
  m.show = m.history->add_subcommand("show");
  m.show->add_option("ID", m.show_id)->required()->check(value_parser(parse_run_id, "ID"));
  m.update = root.add_subcommand("update");
  m.update->add_flag("--check", m.update_check);
  auto* supervise = root.add_subcommand("__supervise");
  // An empty group name keeps the subcommand out of generated help texts.
  supervise->group("");
  define_run_flags(*supervise, m.supervise);
}

CliArgs cli_args_from_matches(const GlobalMatches& m) {
  CliArgs args;
  args.json = m.json;
  args.quiet = m.quiet;
  args.verbose = m.verbose;
  args.no_color = m.no_color;
  if (m.project_option->count() > 0) args.project = m.project;
  return args;
}

RunFlags run_flags_from_matches(const RunFlagMatches& m) {
  const CLI::App* c = m.command;
  RunFlags flags;
  flags.engine = text_if_given(c, "--engine", m.engine);
  flags.model = text_if_given(c, "--model", m.model);
  // The dereference relies on the option's check: the same parser has already accepted this text,
  // so the result holds a value.
  if (given(c, "--from")) flags.from = *parse_positive_u32(m.from);
  if (given(c, "--max-cycles")) flags.max_cycles = *parse_positive_u32(m.max_cycles);
  flags.test_cmd = text_if_given(c, "--test-cmd", m.test_cmd);
  flags.keep_going = m.keep_going;
  flags.no_verify = m.no_verify;
  flags.effort = text_if_given(c, "--effort", m.effort);
  flags.phases = text_if_given(c, "--phases", m.phases);
  flags.detach = m.detach;
  return flags;
}

cli::Engines engines_args_from_matches(const Matches& m) {
  cli::Engines engines;
  if (m.set_path->parsed()) engines.set_path = cli::SetPath{m.set_path_engine, m.set_path_path};
  return engines;
}

std::optional<RunRef> history_show_from_matches(const Matches& m) {
  if (!m.show->parsed()) return std::nullopt;
  return *parse_run_id(m.show_id);
}

cli::History history_args_from_matches(const Matches& m) {
  cli::History history;
  if (given(m.history, "--limit")) history.limit = *parse_positive_u64(m.history_limit);
  history.show = history_show_from_matches(m);
  return history;
}

// Expects a successful parse whose subcommand is not `open`, which the caller handles first. With
// exactly one top-level subcommand present, the order of the tests does not matter, and reaching
// the end means `__supervise`.
CliCommand command_from_matches(const Matches& m) {
  if (m.doctor->parsed()) return cli::Doctor{};
  if (m.engines->parsed()) return engines_args_from_matches(m);
  if (m.run.command->parsed()) return cli::Run{run_flags_from_matches(m.run)};
  if (m.status->parsed()) return cli::Status{};
  if (m.logs->parsed()) return cli::Logs{text_if_given(m.logs, "RUN_ID", m.logs_run_id), m.logs_follow};
  if (m.cancel->parsed()) return cli::Cancel{text_if_given(m.cancel, "RUN_ID", m.cancel_run_id), m.cancel_force};
  if (m.history->parsed()) return history_args_from_matches(m);
  if (m.update->parsed()) return cli::Update{m.update_check};
  return cli::Supervise{run_flags_from_matches(m.supervise)};
}

// The option names of `app` and of its subcommands: those of flags, and those of options that
// take the next word as their value.
void collect_option_names(const CLI::App& app, std::set<std::string>& flags, std::set<std::string>& valued) {
  for (const CLI::Option* option : app.get_options()) {
    // A flag needs no following word, so its expected minimum is 0. Positionals have neither long
    // nor short names and add nothing to the sets.
    auto& names = option->get_items_expected_min() == 0 ? flags : valued;
    for (const auto& name : option->get_lnames()) names.insert("--" + name);
    for (const auto& name : option->get_snames()) names.insert("-" + name);
  }
  // The accept-all filter is needed: without a filter CLI11 returns just the subcommands already
  // parsed, and this runs before the parse.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    collect_option_names(*sub, flags, valued);
}

// The parser reads `--flag=value` as a flag set to that value; a flag takes no value, so such a
// word is refused. A word that is the value of an option (`--test-cmd --json=1`) is no option.
std::optional<std::string> flag_given_a_value(const CLI::App& root, const std::vector<std::string>& args) {
  std::set<std::string> flags, valued;
  collect_option_names(root, flags, valued);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Words after `--` are positional, even those that look like options.
    if (word == "--") break;
    // Skips the option's value as well. `--engine=codex` does not match here, since the word
    // carries its own value, and passes below because `--engine` is not a flag.
    if (valued.count(word)) {
      ++i;
      continue;
    }
    const auto equals = word.find('=');
    // For `--json=1` the equals sign is at index 6, so the name looked up is `--json`, a known
    // flag, and the word is refused.
    if (word.rfind("--", 0) == 0 && equals != std::string::npos && flags.count(word.substr(0, equals)))
      return "a opção `" + word.substr(0, equals) + "` não aceita valor";
  }
  return std::nullopt;
}

}  // namespace

// Prefixes are removed in a loop: `error: error: x` gives `x`.
std::string usage_text_from_parser_error(const std::string& rendered) {
  std::istringstream lines(rendered);
  for (std::string line; std::getline(lines, line);) {
    std::string_view text = trim_white_space(line);
    if (text.empty()) continue;
    while (text.substr(0, 7) == "error: ") text = trim_white_space(text.substr(7));
    return std::string(text);
  }
  return "uso inválido";
}

CommandLineOutcome cli_command_from_matches(const std::vector<std::string>& args) {
  CLI::App root("", "korvane");
  Matches m;
  build_cli_definition(root, m);
  // Has to precede the parse, which would accept such a word and set the flag from its value.
  if (auto refusal = flag_given_a_value(root, args)) return UsageError{*refusal};
  // CLI11's vector overload consumes arguments from the back, so it expects them in reverse order.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    root.parse(reversed);
  } catch (const CLI::ParseError& e) {
    return UsageError{usage_text_from_parser_error(e.what())};
  }
  CliArgs globals = cli_args_from_matches(m.globals);
  // Checked before the split into launch and command, so it applies to `open` too.
  if (globals.quiet && globals.verbose)
    return UsageError{"`-q/--quiet` e `-v/--verbose` não podem ser usados juntos"};
  if (m.open->parsed()) {
    // A PATH wins over `-C`; without one the project option is passed on, possibly absent.
    if (given(m.open, "PATH")) return DesktopLaunch{m.open_path};
    return DesktopLaunch{globals.project};
  }
  // The parser lets this through, because `--limit` after `show` falls through to `history`, where
  // it is defined.
  if (m.history->parsed() && m.show->parsed() && given(m.history, "--limit"))
    return UsageError{"`--limit` não se aplica a `history show`"};
  return CliInvocation{globals, command_from_matches(m)};
}

}  // namespace korvane
