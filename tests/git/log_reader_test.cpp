#include "git/log_reader.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/git_repo.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::GitSandbox;

std::string refs_of(const LogEntry& e) {
  static const char* kinds[] = {"local", "remote", "tag"};
  std::string out;
  for (const auto& r : e.refs) out += std::string(out.empty() ? "" : " ") + kinds[static_cast<int>(r.kind)] + ":" + r.name;
  return out;
}

TEST(LogReader, Decorations) {
  struct Case {
    const char* text;
    bool head;
    const char* refs;
  };
  const Case cases[] = {
      {"HEAD -> refs/heads/main, tag: refs/tags/v1, refs/remotes/origin/main, refs/remotes/origin/HEAD", true,
       "local:main remote:origin/main tag:v1"},
      {"HEAD", true, ""},
      {"  refs/heads/b, refs/heads/a, refs/heads/a  ", false, "local:a local:b"},
      {"refs/remotes/origin/HEAD -> refs/remotes/origin/main", false, ""},
      {"tag: refs/tags/, refs/heads/, grafted", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    LogEntry entry;
    parse_decorations(c.text, entry);
    EXPECT_EQ(entry.head, c.head) << c.text;
    EXPECT_EQ(refs_of(entry), c.refs) << c.text;
  }
}

TEST(LogReader, RecordsWithTrailers) {
  const std::string text =
      "\nabc\x1f" "feat: x\x1f" "Ana\x1f" "2024-01-01T12:00:00+00:00\x1f" "HEAD -> refs/heads/main\x1f" "p1 p2\x1f"
      "\x1d 2 \x1d" "3\x1f" "c1\x1d" "c2\x1f" "s\x1f" "extra\x1e\n"
      "def\x1f" "fix: y\x1f" "Bia\x1f" "d\x1f\x1f\x1f\x1f\x1f\x1e\n";
  const auto entries = parse_log_records(text);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].hash, "abc");
  EXPECT_EQ(entries[0].message, "feat: x");
  EXPECT_TRUE(entries[0].head);
  EXPECT_EQ(entries[0].parents, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(entries[0].trailers.phase, "2");
  EXPECT_EQ(entries[0].trailers.card, "c1");
  EXPECT_EQ(entries[0].trailers.spec, "s\x1f" "extra");
  EXPECT_EQ(entries[1].trailers.phase, std::nullopt);
  EXPECT_TRUE(entries[1].parents.empty());
}

TEST(LogReader, GitLogReadsTheHistoryScenario) {
  GitSandbox sandbox;
  auto repo = sandbox.history();
  testing::CommandHarness harness;
  const auto answer = harness.call("git_log", {{"root", repo.dir()}});
  ASSERT_TRUE(answer.ok()) << answer.data;
  const json log = answer.json();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(answer.data.find("[{\"hash\":"), 0u);
  EXPECT_EQ(log[0]["message"], "refactor: renomeia app");
  EXPECT_EQ(log[0]["head"], true);
  EXPECT_EQ(log[0]["refs"], json::parse(R"([{"name":"main","kind":"local"}])"));
  EXPECT_EQ(log[0]["author"], "Korvane Teste");
  EXPECT_EQ(log[0]["hash"], repo.git({"rev-parse", "--short", "HEAD"}));
  EXPECT_EQ(log[0]["inUpstream"], false);
  EXPECT_EQ(log[1]["message"], "Merge branch 'feature'");
  EXPECT_EQ(log[1]["parents"].size(), 2u);
  std::map<std::string, json> by_message;
  for (const auto& e : log) by_message[e["message"]] = e;
  EXPECT_EQ(by_message["(phase-1) feat(core): motor"]["trailers"],
            json::parse(R"({"phase":"1","card":"card-7","spec":".spec/features/motor/PHASES.md"})"));
  EXPECT_EQ(by_message["(phase-1) feat(core): motor"]["refs"], json::parse(R"([{"name":"v0.2","kind":"tag"}])"));
  EXPECT_EQ(by_message["fix: ajuste no recurso"]["refs"], json::parse(R"([{"name":"feature","kind":"local"}])"));
  EXPECT_EQ(by_message["fix: ajuste no recurso"]["trailers"]["card"], "card-9");
  EXPECT_EQ(by_message["feat: primeira versão"]["trailers"], json::parse(R"({"phase":null,"card":null,"spec":null})"));
  const std::string date = by_message["feat: primeira versão"]["date"];
  EXPECT_TRUE(date.starts_with("2024-01-01T12:") && date.ends_with("+00:00")) << date;

  EXPECT_EQ(harness.call("git_log", {{"root", repo.dir()}, {"limit", 0}}).json().size(), 1u);
  const json page = harness.call("git_log", {{"root", repo.dir()}, {"limit", 2}, {"skip", 4}}).json();
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0]["hash"], log[4]["hash"]);
}

TEST(LogReader, EmptyRepositoryAndDetachedHead) {
  GitSandbox sandbox;
  EXPECT_TRUE(read_log(sandbox.empty().dir(), std::nullopt, std::nullopt).empty());
  auto detached = sandbox.detached();
  const auto log = read_log(detached.dir(), std::nullopt, std::nullopt);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].head);
  EXPECT_TRUE(log[0].refs.empty());
}

TEST(LogReader, MarksCommitsAlreadyOnTheUpstream) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  repo.git({"switch", "-q", "ahead"});
  auto log = read_log(repo.dir(), std::nullopt, std::nullopt);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_FALSE(log[0].in_upstream);
  EXPECT_FALSE(log[1].in_upstream);
  EXPECT_TRUE(log[2].in_upstream);
  repo.git({"switch", "-q", "local-only"});
  log = read_log(repo.dir(), std::nullopt, std::nullopt);
  for (const auto& e : log) EXPECT_FALSE(e.in_upstream);
}

}  // namespace
}  // namespace korvane
