#include "git/diff_reader.h"

#include <gtest/gtest.h>

#include "git/git_runner.h"
#include "support/command_harness.h"
#include "support/git_repo.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::GitSandbox;

TEST(DiffReader, NameStatusRecords) {
  const std::string nul(1, '\0');
  const auto files = parse_name_status("M" + nul + "a b.txt" + nul + "R087" + nul + "old.txt" + nul + "new.txt" + nul + "A" + nul +
                                       "n.txt" + nul + "D" + nul + "d.txt" + nul + "C100" + nul + "x" + nul);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(to_json(files).dump(),
            R"([{"path":"a b.txt","kind":"modificado","old_path":null},{"path":"new.txt","kind":"renomeado","old_path":"old.txt"},)"
            R"({"path":"n.txt","kind":"novo","old_path":null},{"path":"d.txt","kind":"removido","old_path":null}])");
}

TEST(DiffReader, CommitFilesOfARenameAndOfTheRootCommit) {
  GitSandbox sandbox;
  auto repo = sandbox.history();
  testing::CommandHarness harness;
  const auto renamed = harness.call("git_commit_files", {{"root", repo.dir()}, {"hash", " HEAD "}});
  EXPECT_EQ(renamed.json(), json::parse(R"([{"path":"src/main.txt","kind":"renomeado","old_path":"src/app.txt"}])"));
  const std::string root_commit = repo.git({"rev-list", "--max-parents=0", "HEAD"});
  const auto first = read_commit_files(repo.dir(), root_commit);
  ASSERT_EQ(first.size(), 2u);
  for (const auto& f : first) EXPECT_EQ(f.kind, FileChangeKind::Novo) << f.path;
  const json merge = harness.call("git_commit_files", {{"root", repo.dir()}, {"hash", repo.rev("HEAD~1")}}).json();
  EXPECT_EQ(merge, json::parse(R"([{"path":"src/feature.txt","kind":"novo","old_path":null}])"));
  EXPECT_EQ(harness.call("git_commit_files", {{"root", repo.dir()}, {"hash", "  "}}).error(), "hash do commit vazio");
}

TEST(DiffReader, CommitDiffSides) {
  GitSandbox sandbox;
  auto repo = sandbox.history();
  const std::string dir = repo.dir();
  const FileDiff added = read_commit_diff(dir, repo.rev("feature"), "src/feature.txt", std::nullopt);
  EXPECT_EQ(added.before, "");
  EXPECT_EQ(added.after, "feature\n");
  EXPECT_NE(added.patch.find("+feature"), std::string::npos);

  const FileDiff renamed = read_commit_diff(dir, "HEAD", "src/main.txt", std::string(" src/app.txt "));
  EXPECT_EQ(renamed.before, "app\n");
  EXPECT_EQ(renamed.after, "app\n");
  EXPECT_NE(renamed.patch.find("rename from src/app.txt"), std::string::npos) << renamed.patch;

  repo.git({"rm", "-q", "docs/notas.md"});
  repo.commit_all("chore: remove notas");
  const FileDiff removed = read_commit_diff(dir, "HEAD", "docs/notas.md", std::string(""));
  EXPECT_EQ(removed.before, "notas\n");
  EXPECT_EQ(removed.after, "");

  const std::string root_commit = repo.git({"rev-list", "--max-parents=0", "HEAD"});
  const FileDiff first = read_commit_diff(dir, root_commit, "README.md", std::nullopt);
  EXPECT_EQ(first.after, "# projeto\n");
  EXPECT_NE(first.patch.find("+# projeto"), std::string::npos);

  EXPECT_EQ(testing::git_error_of([&] { read_commit_diff(dir, "HEAD", " ", std::nullopt); }), "caminho do arquivo vazio");
  EXPECT_EQ(testing::git_error_of([&] { read_commit_diff(dir, "", "a", std::nullopt); }), "hash do commit vazio");
  EXPECT_EQ(testing::git_error_of([&] { read_commit_diff(dir, "HEAD", "nada.txt", std::nullopt); }),
            "arquivo `nada.txt` não existe em HEAD nem no pai");
  EXPECT_EQ(testing::git_error_of([&] { read_commit_diff(dir, "deadbeef", "a", std::nullopt); }).rfind(
                "`git rev-list --parents -n 1 --end-of-options deadbeef` falhou (exit code: 128): ", 0),
            0u);
  // A hash that looks like an option is read as a revision, never as an option.
  EXPECT_NE(testing::git_error_of([&] { read_commit_diff(dir, "--all", "a", std::nullopt); }).find("falhou (exit code: 128)"), std::string::npos);
}

TEST(DiffReader, BinaryCommitContentIsRefused) {
  GitSandbox sandbox;
  auto repo = sandbox.dirty();
  EXPECT_EQ(testing::git_error_of([&] { read_commit_diff(repo.dir(), "HEAD", "bin.dat", std::nullopt); }), "arquivo binário: bin.dat em HEAD");
}

TEST(DiffReader, UntrackedPatch) {
  const std::string header = "diff --git a/n.txt b/n.txt\nnew file mode 100644\n--- /dev/null\n+++ b/n.txt\n";
  EXPECT_EQ(untracked_patch("n.txt", ""), header);
  EXPECT_EQ(untracked_patch("n.txt", "a\nb\r\nc\n"), header + "@@ -0,0 +1,3 @@\n+a\n+b\r\n+c\n");
  EXPECT_EQ(untracked_patch("n.txt", "a\nb"), header + "@@ -0,0 +1,2 @@\n+a\n+b\n\\ No newline at end of file\n");
}

TEST(DiffReader, WorkingStateDiffs) {
  GitSandbox sandbox;
  auto repo = sandbox.dirty();
  testing::CommandHarness harness;
  auto diff = [&](const std::string& path, const std::string& mode) {
    return harness.call("git_diff", {{"root", repo.dir()}, {"path", path}, {"mode", mode}});
  };
  const json added = diff(" added.txt ", "staged").json();
  EXPECT_EQ(added["before"], "");
  EXPECT_EQ(added["after"], "novo\n");
  EXPECT_NE(added["patch"].get<std::string>().find("+novo"), std::string::npos);

  const json both = diff("both.txt", "unstaged").json();
  EXPECT_EQ(both["before"], "índice\n");
  EXPECT_EQ(both["after"], "índice\ne working tree\n");

  const json untracked = diff("novo dir/um arquivo.txt", "untracked").json();
  EXPECT_EQ(untracked["after"], "um\n");
  EXPECT_NE(untracked["patch"].get<std::string>().find("@@ -0,0 +1,1 @@\n+um\n"), std::string::npos);

  // A link leading out of the project, or a path climbing out, reads as empty.
  EXPECT_EQ(diff("link-out", "untracked").json()["after"], "");
  EXPECT_EQ(diff("../dirty-outside.txt", "untracked").json()["after"], "");
  EXPECT_EQ(diff("deleted.txt", "unstaged").json()["after"], "");

  EXPECT_EQ(diff("a", "tudo").error(),
            "invalid args `mode` for command `git_diff`: unknown variant `tudo`, expected one of `unstaged`, `staged`, `untracked`");
  EXPECT_EQ(diff(" ", "staged").error(), "caminho do arquivo vazio");
}

}  // namespace
}  // namespace korvane
