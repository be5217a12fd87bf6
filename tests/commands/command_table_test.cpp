/*
 * Checks the command table from two sides. The real table is turned into one text line per command
 * and compared with a golden list, and its commands without a body are called to see their answer.
 * Argument decoding is checked on a small probe table instead: probe_commands() gives commands
 * that answer what they read, and expect_answers() sends each DecodeCase's JSON text through a
 * harness built on that table. Error texts are compared whole, so a change of wording in the
 * decoder fails here.
 */
#include <fstream>
#include <set>
#include <span>
#include <sstream>

#include <gtest/gtest.h>

#include "commands/all_commands.h"
#include "support/command_harness.h"

namespace korvane {
namespace {

using testing::CommandHarness;

// Gives one parameter the form it has in the golden list. A window or raw parameter prints no key,
// a state prints key=type, a record key:type, and the others key:kind, so a text parameter `path`
// becomes `path:text`. Changing a form here changes the lines compared with the list.
std::string describe(const Param& p) {
  switch (p.kind) {
    case Param::Kind::Window: return "window";
    case Param::Kind::Raw: return "raw";
    case Param::Kind::State: return "state " + std::string(p.key) + "=" + std::string(p.type_name);
    case Param::Kind::Record: return std::string(p.key) + ":" + std::string(p.type_name);
    // Falls out to the map below. A kind found in neither place makes names.at() throw
    // std::out_of_range, so a new Param::Kind needs an entry before a command can use it.
    default: break;
  }
  static const std::map<Param::Kind, std::string> names = {
      {Param::Kind::Text, "text"},         {Param::Kind::OptText, "opt_text"}, {Param::Kind::TextList, "texts"},
      {Param::Kind::OptTextList, "opt_texts"},
      {Param::Kind::JsonList, "json_list"}, {Param::Kind::Bool, "boolean"},     {Param::Kind::OptBool, "opt_boolean"},
      {Param::Kind::Int64, "int64"},       {Param::Kind::UInt64, "uint64"},    {Param::Kind::UInt16, "uint16"},
      {Param::Kind::OptSize, "opt_size"},  {Param::Kind::Json, "json"}};
  return std::string(p.key) + ":" + names.at(p.kind);
}

// The comparison runs both ways, so a command added, removed or changed in mode, parameters or
// their order fails. The checks are EXPECTs, so one run reports each differing line.
TEST(CommandTable, GoldenListHoldsEveryCommandWithItsModeAndParameters) {
  // A set makes the order of the table irrelevant, but it also folds two identical lines into one.
  // The counters count specs rather than lines, so a command entered twice still raises them above
  // 51 or 67.
  std::set<std::string> actual;
  int sync = 0, async = 0;
  for (const auto& spec : all_commands()) {
    std::string line = std::string(spec.name) + (spec.mode == CommandMode::Sync ? " sync" : " async");
    for (const auto& p : spec.params) line += " " + describe(p);
    actual.insert(line);
    (spec.mode == CommandMode::Sync ? sync : async)++;
  }
  // If the list can't be opened, the loop reads nothing: expected.size() is then 0 instead of 118,
  // and each command is reported as not in the list.
  std::ifstream golden(KORVANE_SOURCE_DIR "/tests/commands/command_golden_list.txt");
  std::set<std::string> expected;
  for (std::string line; std::getline(golden, line);)
    if (!line.empty()) expected.insert(line);
  // 118 is the sum of 51 sync and 67 async commands, so the total and one of the other two change
  // together when a command is added or removed.
  EXPECT_EQ(expected.size(), 118u);
  EXPECT_EQ(sync, 51);
  EXPECT_EQ(async, 67);
  for (const auto& line : expected) EXPECT_TRUE(actual.count(line)) << "missing or changed: " << line;
  for (const auto& line : actual) EXPECT_TRUE(expected.count(line)) << "not in the golden list: " << line;
}

// A table of one command per parameter kind, answering what it decoded.
std::vector<CommandSpec> probe_commands() {
  using namespace param;
  // Builds a body that reads one argument and answers it as JSON. The body outlives this function
  // inside the table, so key and read are captured by value; the view in key stays valid because
  // it points to a string literal.
  auto echo = [](std::string_view key, auto read) {
    return [key, read](CommandContext& c) { return CommandAnswer::json(nlohmann::json(read(c, key))); };
  };
  // An empty optional becomes JSON null, which is how the cases see an absent optional argument.
  auto opt = [](auto value) { return value ? nlohmann::json(*value) : nlohmann::json(); };
  // The bodies of p_two and p_state read none of their parameters, so the errors expected from
  // them have to come from the declared list. p_raw joins body and header with `|`, using `-` when
  // the header is absent. p_throw spells out its return type because a lambda that just throws
  // would be deduced as void.
  return {
      {"p_text", CommandMode::Sync, {text("v")}, echo("v", [](CommandContext& c, auto k) { return c.text(k); })},
      {"p_opt_text", CommandMode::Async, {opt_text("v")}, [opt](CommandContext& c) { return CommandAnswer::json(opt(c.opt_text("v"))); }},
      {"p_texts", CommandMode::Sync, {texts("v")}, echo("v", [](CommandContext& c, auto k) { return c.texts(k); })},
      {"p_bool", CommandMode::Sync, {boolean("v")}, echo("v", [](CommandContext& c, auto k) { return c.boolean(k); })},
      {"p_i64", CommandMode::Sync, {int64("v")}, echo("v", [](CommandContext& c, auto k) { return c.int64(k); })},
      {"p_u64", CommandMode::Sync, {uint64("v")}, echo("v", [](CommandContext& c, auto k) { return c.uint64(k); })},
      {"p_u16", CommandMode::Sync, {uint16("v")}, echo("v", [](CommandContext& c, auto k) { return c.uint16(k); })},
      {"p_size", CommandMode::Async, {opt_size("v")}, [opt](CommandContext& c) { return CommandAnswer::json(opt(c.opt_size("v"))); }},
      {"p_json", CommandMode::Sync, {json("v")}, echo("v", [](CommandContext& c, auto k) { return c.json(k); })},
      {"p_two", CommandMode::Async, {text("a"), text("b")}, [](CommandContext&) { return CommandAnswer::null(); }},
      {"p_options", CommandMode::Sync, {text("path"), json("options")}, echo("options", [](CommandContext& c, auto k) { return c.json(k); })},
      {"p_window", CommandMode::Sync, {window()}, [](CommandContext& c) { return CommandAnswer::json(nlohmann::json(c.window())); }},
      {"p_raw", CommandMode::Async, {raw()}, [](CommandContext& c) { return CommandAnswer::bytes(c.raw().body + "|" + c.raw().header("X-Name").value_or("-")); }},
      {"p_throw", CommandMode::Async, {}, [](CommandContext&) -> CommandAnswer { throw std::runtime_error("boom"); }},
      {"p_state", CommandMode::Sync, {state<CommandHarness>("store", "Store")}, [](CommandContext&) { return CommandAnswer::null(); }},
  };
}

struct DecodeCase {
  const char* title;
  const char* command;
  // Kept as text because a parsed JSON object could not hold the same key twice.
  const char* args;
  const char* expected;  // JSON answer text, or "!" followed by the error text
};

// Calls each case's probe command with its argument text and compares the answer.
void expect_answers(std::span<const DecodeCase> cases) {
  // One harness serves all the cases and gets no state, which is what the p_state case needs to
  // see its error.
  CommandHarness h(probe_commands());
  for (const auto& c : cases) {
    const auto answer = h.call_text(c.command, c.args);
    const std::string expected = c.expected;
    // No JSON text starts with `!`, so the mark can't be mistaken for an answer. For an empty
    // expected text, expected[0] is the terminating zero and the success branch is taken.
    if (expected[0] == '!') {
      EXPECT_FALSE(answer.ok()) << c.title;
      // data carries the error text when a call fails and the JSON text when it succeeds;
      // substr(1) takes off the mark.
      EXPECT_EQ(answer.data, expected.substr(1)) << c.title;
    } else {
      EXPECT_TRUE(answer.ok()) << c.title << ": " << answer.data;
      EXPECT_EQ(answer.data, expected) << c.title;
    }
  }
}

// Decoding does not convert between types: a number is no text, and a fraction is no integer.
// Absent and null are the same for an optional argument, while a json argument takes null as a
// value but still has to be present.
TEST(CommandTable, DecodesEachKindStrictly) {
  // The integer rows sit on the limits. 9223372036854775808 is one above the largest int64 and
  // 65536 one above the largest uint16, so both are an invalid value. 2.5 and 1e3 are an invalid
  // type instead: 1e3 is whole but written as floating point, and is reported as 1000.0.
  const DecodeCase cases[] = {
      {"text", "p_text", R"({"v":"a"})", R"("a")"},
      {"text missing", "p_text", "{}", "!invalid args `v` for command `p_text`: command p_text missing required key v"},
      {"text null", "p_text", R"({"v":null})", "!invalid args `v` for command `p_text`: invalid type: null, expected a string"},
      {"text wrong type", "p_text", R"({"v":1})", "!invalid args `v` for command `p_text`: invalid type: integer `1`, expected a string"},
      {"args not an object", "p_text", "[1]", "!invalid args `v` for command `p_text`: command p_text missing required key v"},
      {"extra members ignored", "p_text", R"({"v":"a","x":1})", R"("a")"},
      {"duplicate key", "p_text", R"({"v":"a","v":"b"})", "!invalid args `v` for command `p_text`: duplicate field `v`"},
      {"invalid utf-8 replaced", "p_text", "{\"v\":\"a\xff\"}", "\"a\xEF\xBF\xBD\""},
      {"optional absent", "p_opt_text", "{}", "null"},
      {"optional null", "p_opt_text", R"({"v":null})", "null"},
      {"optional wrong type", "p_opt_text", R"({"v":false})", "!invalid args `v` for command `p_opt_text`: invalid type: boolean `false`, expected a string"},
      {"list", "p_texts", R"({"v":["a","b"]})", R"(["a","b"])"},
      {"list with non-text", "p_texts", R"({"v":["a",2]})", "!invalid args `v` for command `p_texts`: invalid type: integer `2`, expected a string"},
      {"boolean", "p_bool", R"({"v":true})", "true"},
      {"i64 negative", "p_i64", R"({"v":-9223372036854775808})", "-9223372036854775808"},
      {"i64 too large", "p_i64", R"({"v":9223372036854775808})", "!invalid args `v` for command `p_i64`: invalid value: integer `9223372036854775808`, expected i64"},
      {"i64 fraction", "p_i64", R"({"v":2.5})", "!invalid args `v` for command `p_i64`: invalid type: floating point `2.5`, expected i64"},
      {"i64 exponent", "p_i64", R"({"v":1e3})", "!invalid args `v` for command `p_i64`: invalid type: floating point `1000.0`, expected i64"},
      {"u64 max", "p_u64", R"({"v":18446744073709551615})", "18446744073709551615"},
      {"u64 negative", "p_u64", R"({"v":-1})", "!invalid args `v` for command `p_u64`: invalid value: integer `-1`, expected u64"},
      {"u16 max", "p_u16", R"({"v":65535})", "65535"},
      {"u16 over", "p_u16", R"({"v":65536})", "!invalid args `v` for command `p_u16`: invalid value: integer `65536`, expected u16"},
      {"size absent", "p_size", "{}", "null"},
      {"size -1", "p_size", R"({"v":-1})", "!invalid args `v` for command `p_size`: invalid value: integer `-1`, expected usize"},
      {"size 2.5", "p_size", R"({"v":2.5})", "!invalid args `v` for command `p_size`: invalid type: floating point `2.5`, expected usize"},
      {"json null is a value", "p_json", R"({"v":null})", "null"},
      {"json absent fails", "p_json", "{}", "!invalid args `v` for command `p_json`: command p_json missing required key v"},
      {"first declared missing key is named", "p_two", "{}", "!invalid args `a` for command `p_two`: command p_two missing required key a"},
      {"window", "p_window", "{}", R"("main")"},
      {"body ends abnormally", "p_throw", "{}", "!o comando `p_throw` terminou de forma anormal: boom"},
      {"state not registered", "p_state", "{}", "!state not managed for field `store` on command `p_state`. You must call `.manage()` before using this command"},
      {"name differs in case", "P_text", R"({"v":"a"})", "!Command P_text not found"},
      {"name with trailing blank", "p_text ", R"({"v":"a"})", "!Command p_text  not found"},
  };
  expect_answers(cases);
}

// The error blames the declared argument that holds the repeat, even when it sits deep inside, and
// names the repeated key itself. Members that are not declared may repeat, or hold repeats,
// without effect.
TEST(CommandTable, AKeyGivenTwiceNamesTheArgumentWhoseValueItMakesAmbiguous) {
  // Arguments are judged in declared order, not in the order of the text. When options repeats `e`
  // and path is given twice after it, the error names path, because p_options declares path first.
  // A repeat counts within one object, so `k` under both x and y is accepted. An array given as
  // the arguments has no members, so it is reported as a missing path instead of a duplicate.
  const DecodeCase cases[] = {
      {"inside an argument's value", "p_options", R"({"path":"a","options":{"eol":"lf","eol":"crlf"}})",
       "!invalid args `options` for command `p_options`: duplicate field `eol`"},
      {"deep inside an argument's value", "p_options", R"({"path":"a","options":{"x":[{"k":1,"k":2}]}})",
       "!invalid args `options` for command `p_options`: duplicate field `k`"},
      {"the argument itself", "p_options", R"({"path":"a","options":{},"options":{}})",
       "!invalid args `options` for command `p_options`: duplicate field `options`"},
      {"the first argument", "p_options", R"({"path":"a","path":"b","options":{}})",
       "!invalid args `path` for command `p_options`: duplicate field `path`"},
      {"the first declared argument wins", "p_options", R"({"options":{"e":1,"e":2},"path":"a","path":"b"})",
       "!invalid args `path` for command `p_options`: duplicate field `path`"},
      {"same key in sibling objects", "p_options", R"({"path":"a","options":{"x":{"k":1},"y":{"k":2}}})",
       R"({"x":{"k":1},"y":{"k":2}})"},
      {"a member not declared", "p_options", R"({"path":"a","options":{},"junk":{"k":1,"k":2}})", "{}"},
      {"a member not declared given twice", "p_options", R"({"path":"a","options":{},"junk":1,"junk":2})", "{}"},
      {"arguments that are not an object", "p_options", R"([{"path":"a","path":"b"}])",
       "!invalid args `path` for command `p_options`: command p_options missing required key path"},
  };
  expect_answers(cases);
}

TEST(CommandTable, RawBodiesReachOnlyRawCommands) {
  CommandHarness h(probe_commands());
  // The header is sent as x-name and read by p_raw as X-Name, so the `n` in the answer shows that
  // header names are looked up without regard to letter case.
  const auto raw = h.call_raw("p_raw", "bytes", {{"x-name", "n"}});
  EXPECT_EQ(raw.kind, CommandAnswer::Kind::Bytes);
  EXPECT_EQ(raw.data, "bytes|n");
  // A raw payload has no keys, so a command that declares a keyed argument refuses it and names
  // the key it wanted.
  const auto refused = h.call_raw("p_text", "bytes", {});
  EXPECT_EQ(refused.error(),
            "invalid args `v` for command `p_text`: command p_text expected a value for key v but the IPC call used a bytes payload");
  // Without a third argument the caller is the window `main`; std::nullopt takes the window away,
  // and a command with a window parameter then fails.
  EXPECT_EQ(h.call_text("p_window", "{}", std::nullopt).error(), "command `p_window` must be called from a window");
}

TEST(CommandTable, CommandsNotBuiltYetSaySo) {
  CommandHarness h;
  for (const auto& spec : all_commands()) {
    // An empty body marks a command that is declared but not built. The loop checks nothing once
    // each command has one.
    if (spec.body) continue;
    // No arguments are passed, so for a command with required ones this answer has to come before
    // decoding, or a missing key would be reported instead.
    EXPECT_EQ(h.call(std::string(spec.name)).error(), "não implementado: " + std::string(spec.name));
  }
}

}  // namespace
}  // namespace korvane
