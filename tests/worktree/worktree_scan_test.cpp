// The orphan scan behind `worktree_list`: what drifted apart between the store, git and the
// folders is marked, and nothing that lives is.
#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <sys/time.h>

#include "worktree/worktree_paths.h"
#include "worktree/worktree_project.h"
#include "worktree/worktree_scan.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The commit and the untracked file separate the two counts: "mais" is the one commit ahead and
// sujo.txt the one dirty file. Removing the folder loses only the second, since commits live in
// the main repository and not in the worktree's folder.
TEST(WorktreeScan, AFolderDeletedByHandIsAnOrphanWithItsCommitsStillCounted) {
  WorktreeProject p;
  const WorktreeRow row = p.concluded();
  GitRepo worktree(p.sandbox, row.path);
  worktree.write("b.txt", "b\n");
  worktree.commit_all("mais");
  worktree.write("sujo.txt", "s\n");
  json record = p.listed(row.id);
  EXPECT_EQ(record["status"], "concluida");
  EXPECT_EQ(record["orphanCause"], nullptr);
  EXPECT_EQ(record["commitsAhead"], 1);
  EXPECT_EQ(record["dirtyFiles"], 1);

  fs::remove_all(row.path);
  record = p.listed(row.id);
  EXPECT_EQ(record["status"], "orfa");
  EXPECT_EQ(record["orphanCause"], "pasta-ausente");
  EXPECT_EQ(record["commitsAhead"], 1) << "the branch still holds the commit";
  EXPECT_EQ(record["dirtyFiles"], 0);
}

TEST(WorktreeScan, AFolderMadeByHandBecomesANewOrphanRow) {
  WorktreeProject p;
  const fs::path folder = fs::path(p.worktrees_folder()) / "feita-a-mao";
  fs::create_directories(folder);
  // The row's createdAt comes from the folder's modification time, so it is pinned to a known
  // value. This must follow the folder's creation, which sets the time to now.
  const timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimes(folder.c_str(), times), 0);
  fs::create_directory_symlink(p.project, fs::path(p.worktrees_folder()) / "um-link");
  const json records = p.list();
  ASSERT_EQ(records.size(), 1u) << records.dump() << " (a link to a folder is no worktree)";
  const json& record = records[0];
  EXPECT_EQ(record["id"], project_hash16(p.project) + "-feita-a-mao");
  EXPECT_EQ(record["path"], folder.string());
  EXPECT_EQ(record["status"], "orfa");
  EXPECT_EQ(record["orphanCause"], "nao-registrada");
  EXPECT_EQ(record["kind"], "run");
  EXPECT_EQ(record["branch"], "");
  EXPECT_EQ(record["createdAt"], 1700000000);
  EXPECT_TRUE(p.has_row(record["id"]));
  // The first scan stored the row, so the second must match it to the folder instead of adding
  // another.
  EXPECT_EQ(p.list(), records) << "a second scan finds the same";
}

// Only the registry tells the two rows apart, as both were created the same way. The row still
// registered stays "ativa" although its folder is missing, so a running execution outweighs
// "pasta-ausente".
TEST(WorktreeScan, AfterARestartActiveRowsAreOrphansButRunningOnesNeverAre) {
  WorktreeProject p;
  const std::string left = p.create("run", "deixada").json()["id"];
  const std::string live = p.create("run", "viva").json()["id"];
  const std::string live_path = p.row(live).path;
  p.executions->forget_project_executions(p.row(left).path);  // as after a restart
  fs::remove_all(live_path);                                  // even a running worktree's folder gone
  // The second round checks that what the first one stored does not change the verdict.
  for (int scan = 0; scan < 2; ++scan) {
    EXPECT_EQ(p.listed(left)["status"], "orfa");
    EXPECT_EQ(p.listed(left)["orphanCause"], "sem-execucao");
    EXPECT_EQ(p.listed(live)["status"], "ativa");
    EXPECT_EQ(p.listed(live)["orphanCause"], nullptr);
  }
  EXPECT_EQ(p.list().size(), 2u);
}

TEST(WorktreeScan, WithoutGitFoldersAndActiveRowsAreStillOrphans) {
  WorktreeProject p;
  const std::string plain = canonicalize_or_keep(p.sandbox.not_git().string());
  const std::string folder = canonicalize_or_keep(worktrees_dir(p.temp.env().data_dir(), plain).string()) + "/0101-000000";
  fs::create_directories(folder);
  // The row's path lies outside the worktrees folder and no execution is registered for it, so it
  // is judged apart from the folder made above.
  WorktreeRow active{"ativa-1", plain, "/em/outro/lugar", "korvane/a", "main", "", "run", std::nullopt, std::nullopt,
                     "ativa", std::nullopt, 5, std::nullopt};
  ASSERT_TRUE(worktree_insert(p.temp.store(), active));
  Answer answer = p.harness.call("worktree_list", {{"project", plain}});
  ASSERT_TRUE(answer.ok()) << answer.data;
  const json records = answer.json();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["path"], folder);
  EXPECT_EQ(records[0]["orphanCause"], "nao-registrada");
  EXPECT_EQ(records[1]["id"], "ativa-1");
  EXPECT_EQ(records[1]["orphanCause"], "sem-execucao");
}

// With git's list unreadable, neither sign can be trusted: the concluded row whose folder is gone
// keeps its status, and the folder made by hand gets no row, hence one record and not two.
TEST(WorktreeScan, AFailingGitListMarksNothingByFolder) {
  WorktreeProject p;
  const WorktreeRow row = p.concluded();
  fs::remove_all(row.path);
  fs::create_directories(fs::path(p.worktrees_folder()) / "feita-a-mao");
  // The unclosed section header makes git refuse the repository. It is written last because
  // concluded() needs a working git to create the worktree.
  p.repo.write(".git/config", "[core\nquebrado");
  const json records = p.list();
  ASSERT_EQ(records.size(), 1u) << records.dump();
  EXPECT_EQ(records[0]["status"], "concluida");
  EXPECT_EQ(records[0]["orphanCause"], nullptr);
}

TEST(WorktreeScan, CreationsRacingScansAreNeverOrphans) {
  WorktreeProject p;
  std::atomic<bool> done{false};
  // Only the scanner thread touches this until join(), so it needs no lock; the checks on it wait
  // until after that.
  std::vector<json> scans;
  std::thread scanner([&] {
    while (!done) {
      auto listed = scan_worktrees(p.temp.store(), *p.executions, p.temp.env().data_dir(), p.project);
      if (listed) scans.push_back(*listed);
    }
  });
  std::vector<std::string> created;
  for (int i = 0; i < 6; ++i) {
    // The same slug six times in quick succession also checks that each creation gets its own row.
    Answer made = p.create("run", "corrida");
    if (made.ok()) created.push_back(made.json()["id"]);
  }
  done = true;
  scanner.join();
  // Asserted only after the join: a fatal failure returns from the test, and destroying a thread
  // still joinable would terminate the whole program.
  ASSERT_EQ(created.size(), 6u);
  for (const auto& listed : scans)
    for (const auto& record : listed) EXPECT_NE(record["status"], "orfa") << record.dump();
  const json final_list = p.list();
  EXPECT_EQ(final_list.size(), 6u) << final_list.dump();
  for (const auto& record : final_list) EXPECT_EQ(record["status"], "ativa");
}

}  // namespace
}  // namespace korvane::testing
