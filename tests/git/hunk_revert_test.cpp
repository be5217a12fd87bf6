/*
 * Checks that one changed region of a working file can be put back to its text in the index. The
 * first test calls apply_hunk_revert on strings; the others send the git_revert_hunk command to
 * sandbox repositories and look at its answer and at the file on disk. A hunk holds two half-open
 * line ranges counted from 0, the `a` pair in the index and the `b` pair in the working tree, plus
 * the SHA-256 of the working lines it expects. A hash that does not match means the file changed,
 * and the revert is refused.
 */
#include "git/hunk_revert.h"

#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "git/git_runner.h"
#include "support/command_harness.h"
#include "support/git_repo.h"
#include "util/sha256.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::GitSandbox;

std::string revert(const std::string& index, const std::string& working, Hunk hunk) {
  try {
    return apply_hunk_revert(index, working, hunk, "f.txt");
  } catch (const GitError& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(HunkRevert, AppliesOneRegion) {
  const std::string index = "a\nb\nc\nd\n";
  struct Case {
    const char* name;
    std::string working;
    Hunk hunk;
    std::string expected;
  };
  // In the first case index lines [1, 3), `b` and `c`, replace working lines [1, 4), `B1` to `B3`.
  // An empty range is a place between lines: [1, 1) in the tree takes `b` and `c` back in after
  // `a`. `another hash` keeps 64 hex digits, so it gets past the form check and fails on the
  // comparison.
  const std::vector<Case> cases = {
      {"two lines became three", "a\nB1\nB2\nB3\nd\n", {1, 3, 1, 4, sha256_hex("B1\nB2\nB3\n")}, index},
      {"lines deleted in the tree", "a\nd\n", {1, 3, 1, 1, sha256_hex("")}, index},
      {"lines added in the tree", "a\nb\nnova\nc\nd\n", {2, 2, 2, 3, sha256_hex("nova\n")}, index},
      {"last line without line feed", "a\nb\nc\nX", {3, 4, 3, 4, sha256_hex("X")}, index},
      {"another hash", "a\nb\nc\nX", {3, 4, 3, 4, "F" + sha256_hex("X").substr(1)}, "error: arquivo mudou: f.txt"},
      {"63 digits", "a\n", {0, 1, 0, 1, sha256_hex("a\n").substr(1)}, "error: trecho inválido em f.txt: expected_sha256 não é sha256 em hex"},
      {"not hexadecimal", "a\n", {0, 1, 0, 1, "g" + sha256_hex("a\n").substr(1)},
       "error: trecho inválido em f.txt: expected_sha256 não é sha256 em hex"},
      {"file changed", "a\nb\nc\nd\n", {1, 2, 1, 2, sha256_hex("outra\n")}, "error: arquivo mudou: f.txt"},
      {"range beyond the tree", "a\n", {0, 1, 0, 5, sha256_hex("")},
       "error: trecho inválido em f.txt: índice [0, 1) de 4 linhas, working tree [0, 5) de 1 linhas"},
  };
  for (const auto& c : cases) EXPECT_EQ(revert(index, c.working, c.hunk), c.expected) << c.name;

  std::string upper = sha256_hex("X");
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(ch));
  EXPECT_EQ(revert(index, "a\nb\nc\nX", {3, 4, 3, 4, upper}), index);
  EXPECT_EQ(revert("a\r\nb\r\n", "a\r\nB\r\n", {1, 2, 1, 2, sha256_hex("B\r\n")}), "a\r\nb\r\n");
  // The index text ends without a line feed, so the restored last line must not keep the one that
  // `c` had.
  EXPECT_EQ(revert("a\nb", "a\nc\n", {1, 2, 1, 2, sha256_hex("c\n")}), "a\nb");
}

json hunk_json(Hunk h) {
  return {{"from_a", h.from_a}, {"to_a", h.to_a}, {"from_b", h.from_b}, {"to_b", h.to_b}, {"expected_sha256", h.expected_sha256}};
}

TEST(HunkRevert, RewritesTheWorkingFileKeepingItsMode) {
  GitSandbox sandbox;
  auto repo = sandbox.dirty();
  testing::CommandHarness harness;
  // Set before the call, so that a file written anew with default permissions would show up in the
  // mode comparison below.
  chmod((repo.path() / "unstaged.txt").c_str(), 0640);
  const auto answer = harness.call("git_revert_hunk", {{"root", repo.dir()}, {"path", " unstaged.txt "},
                                                       {"hunk", hunk_json({1, 2, 1, 2, sha256_hex("linha 2 mudada\n")})}});
  ASSERT_TRUE(answer.ok()) << answer.data;
  EXPECT_EQ(repo.read("unstaged.txt"), "unstaged.txt\nlinha 2\nlinha 3\n");
  struct stat info {};
  stat((repo.path() / "unstaged.txt").c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(repo.git({"status", "--porcelain", "--", "unstaged.txt"}), "");
  for (const auto& entry : std::filesystem::directory_iterator(repo.path()))
    EXPECT_EQ(entry.path().filename().string().find(".korvane-"), std::string::npos) << "temporary file left behind";
}

TEST(HunkRevert, RefusesWhatItMustNotWrite) {
  GitSandbox sandbox;
  auto repo = sandbox.dirty();
  // Staged first, so the refusal comes from the kind of file and not from its absence in the
  // index.
  repo.git({"add", "link-in"});
  testing::CommandHarness harness;
  // The default hunk covers no lines and carries the hash of empty text, so the calls that use it
  // are refused for their path, not for their hunk.
  auto call = [&](const std::string& path, Hunk h = {0, 0, 0, 0, sha256_hex("")}) {
    return harness.call("git_revert_hunk", {{"root", repo.dir()}, {"path", path}, {"hunk", hunk_json(h)}}).error();
  };
  EXPECT_EQ(call(" "), "caminho do arquivo vazio");
  EXPECT_EQ(call("novo dir/um arquivo.txt"), "`novo dir/um arquivo.txt` não está no índice (não rastreado ou em conflito)");
  EXPECT_EQ(call("bin.dat"), "arquivo binário: bin.dat");
  EXPECT_EQ(call("link-in"), "`link-in` não é um arquivo regular");
  EXPECT_EQ(call("link-out"), "caminho `link-out` fora do projeto");
  EXPECT_EQ(call("../dirty-outside.txt"), "caminho `../dirty-outside.txt` fora do projeto");
  EXPECT_EQ(call("deleted.txt").rfind("arquivo `deleted.txt` inacessível: ", 0), 0u);
  EXPECT_EQ(call("k1.txt", {0, 1, 0, 1, sha256_hex("outro\n")}), "arquivo mudou: k1.txt");
  EXPECT_EQ(repo.read("k1.txt"), "k1 mudado\n");
  EXPECT_EQ(harness.call("git_revert_hunk", {{"root", repo.dir()}, {"path", "k1.txt"}, {"hunk", {{"from_a", 0}}}}).error(),
            "invalid args `hunk` for command `git_revert_hunk`: missing field `to_a`");

  auto conflict = sandbox.merge_conflict();
  // The merge stops on a conflict, which leaves the path with several versions in the index and no
  // single one to go back to.
  conflict.try_git({"merge", "other"});
  EXPECT_EQ(harness.call("git_revert_hunk", {{"root", conflict.dir()}, {"path", "conflict.txt"}, {"hunk", hunk_json({0, 0, 0, 0, sha256_hex("")})}})
                .error(),
            "`conflict.txt` não está no índice (não rastreado ou em conflito)");
}

}  // namespace
}  // namespace korvane
