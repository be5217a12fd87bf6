/*
 * Checks how a folder tree's ignore rules sort a path into visible, ignored or hidden. Each
 * matcher test writes a tree, builds the matcher from it and then compares a table of paths with
 * the expected classes. Between them the tables cover nested ".gitignore" files, the exclude file,
 * a global file and the fixed treatment of `.git`, `node_modules` and `.spec`. The last test
 * covers a separate step, finding the global excludes file from the environment and the git
 * configuration.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "files/global_excludes.h"
#include "files/ignore_matcher.h"
#include "support/file_tree.h"
#include "support/temp_env.h"
#include "support/unprivileged.h"

namespace korvane {
namespace {

using testing::FileTree;

// Gives failure messages a word instead of a number. The switch has no default, so a compiler can
// warn when a class is added without a name.
const char* class_name(TreeClass c) {
  switch (c) {
    case TreeClass::Visible: return "visible";
    case TreeClass::Ignored: return "ignored";
    case TreeClass::Hidden: return "hidden";
  }
  return "?";
}

struct ClassRow {
  const char* path;
  bool folder;
  TreeClass expected;
};

// The row supplies the folder flag, so it may name a path that was not created on disk, such as
// "src/.git".
void expect_classes(const IgnoreMatcher& matcher, std::initializer_list<ClassRow> rows) {
  for (const auto& row : rows)
    EXPECT_STREQ(class_name(matcher.classify(row.path, row.folder)), class_name(row.expected)) << row.path;
}

// When no ".gitignore" counts, folders called "node_modules" are hidden, while a file of that name
// stays visible. The exclude file does not count as a ".gitignore", but its rules still apply:
// "build" is ignored, and "build/node_modules" is then ignored rather than hidden. A path below a
// hidden "node_modules" is classed as ignored.
TEST(IgnoreMatcher, WithoutGitignoreNodeModulesAndGitFoldersAreHidden) {
  FileTree tree;
  tree.folder("node_modules/pkg");
  tree.folder("src/node_modules");
  tree.file("lib/node_modules", "a file");
  tree.folder("build/node_modules");
  tree.file("node_modules/pkg/.gitignore", "*\n");
  tree.file(".git/info/exclude", "build/\n");
  const auto matcher = build_ignore_matcher(tree.root(), std::nullopt);
  EXPECT_FALSE(matcher.has_gitignore()) << "a .gitignore inside node_modules does not count";
  expect_classes(matcher, {
                              {"node_modules", true, TreeClass::Hidden},
                              {"src/node_modules", true, TreeClass::Hidden},
                              {"lib/node_modules", false, TreeClass::Visible},
                              {"src/.git", true, TreeClass::Hidden},
                              {"build", true, TreeClass::Ignored},
                              {"build/node_modules", true, TreeClass::Ignored},
                              {"node_modules/pkg", true, TreeClass::Ignored},
                          });
}

// One ".gitignore" that counts ends the special treatment. The root "node_modules" matches no
// rule, so it is visible and its own rules are read. "web/node_modules/never-read" is ignored
// because of its parent folder, not because of the file inside it, which the rule count below
// confirms.
TEST(IgnoreMatcher, WithGitignoreNodeModulesFollowTheRules) {
  FileTree tree;
  tree.file(".gitignore", "*.log\n");
  tree.file("node_modules/.gitignore", "dist/\n");
  tree.folder("node_modules/dist");
  tree.file("web/.gitignore", "node_modules/\n");
  tree.file("web/node_modules/.gitignore", "never-read\n");
  const auto matcher = build_ignore_matcher(tree.root(), std::nullopt);
  EXPECT_TRUE(matcher.has_gitignore());
  expect_classes(matcher, {
                              {"node_modules", true, TreeClass::Visible},
                              {"node_modules/dist", true, TreeClass::Ignored},
                              {"web/node_modules", true, TreeClass::Ignored},
                              {"web/node_modules/never-read", false, TreeClass::Ignored},
                          });
  EXPECT_EQ(matcher.nested_rules().count("web/node_modules"), 0u) << "ignored folders are not read";
  EXPECT_EQ(matcher.nested_rules().count("node_modules"), 1u);
}

TEST(IgnoreMatcher, FixedExceptionsAndNearestRulesDecide) {
  FileTree outside;
  // This rule would ignore everything if the walk followed the link into the other folder.
  outside.file(".gitignore", "*\n");
  FileTree tree;
  tree.file(".gitignore", ".spec\n.SPEC\n*.log\nbuild/\nREADME\nout/\n");
  tree.file("sub/.gitignore", "!keep.log\n");
  tree.folder(".spec/x/.git");
  tree.folder(".SPEC");
  tree.link("linked", outside.root());
  const auto matcher = build_ignore_matcher(tree.root(), std::nullopt);
  // ".spec" and what lies below it stay visible even though rules name them, and the exception is
  // case-sensitive, so ".SPEC" is ignored. Outside it, `.git` is hidden even under the ignored
  // "out". The nearest file decides first: "sub/.gitignore" brings back "sub/keep.log", while
  // "out/keep.log" stays ignored.
  expect_classes(matcher, {
                              {".spec", true, TreeClass::Visible},
                              {".spec/a.log", false, TreeClass::Visible},
                              {".spec/x/.git", true, TreeClass::Visible},
                              {".SPEC", true, TreeClass::Ignored},
                              {".git", true, TreeClass::Hidden},
                              {"out/.git", true, TreeClass::Hidden},
                              {"out/node_modules", true, TreeClass::Ignored},
                              {"sub/keep.log", false, TreeClass::Visible},
                              {"sub/other.log", false, TreeClass::Ignored},
                              {"out/keep.log", false, TreeClass::Ignored},
                              {"build", true, TreeClass::Ignored},
                              {"build", false, TreeClass::Visible},
                              {"readme", false, TreeClass::Visible},
                              {"README", false, TreeClass::Ignored},
                              {"linked", false, TreeClass::Visible},
                          });
  EXPECT_EQ(matcher.nested_rules().count("linked"), 0u) << "a link to a folder is not walked";
}

TEST(IgnoreMatcher, ExcludeAndGlobalRulesComeAfterTheGitignoreFiles) {
  FileTree tree;
  tree.file(".gitignore", "!local.env\n");
  tree.file(".git/info/exclude", "*.env\nprivate/\n");
  const std::string global = tree.file("global-ignore", "*.bak\nsub/*.tmp\n!private/\n");
  const auto matcher = build_ignore_matcher(tree.root(), global);
  expect_classes(matcher, {
                              {"local.env", false, TreeClass::Visible},
                              {"other.env", false, TreeClass::Ignored},
                              {"a/b.bak", false, TreeClass::Ignored},
                              {"sub/x.tmp", false, TreeClass::Ignored},
                              {"a/sub/x.tmp", false, TreeClass::Visible},
                              {"private", true, TreeClass::Ignored},
                          });
}

TEST(IgnoreMatcher, AnUnreadableFolderDoesNotStopTheBuild) {
  // Root can read a folder of mode 0, so the rules in "locked" would still be found without this.
  if (testing::rerun_as_unprivileged_user()) return;
  FileTree tree;
  tree.file(".gitignore", "*.o\n");
  tree.file("locked/.gitignore", "*.c\n");
  tree.file("open/.gitignore", "*.h\n");
  ASSERT_EQ(::chmod(tree.path("locked").c_str(), 0), 0);
  const auto matcher = build_ignore_matcher(tree.root(), std::nullopt);
  // The rules in "locked" cannot be read, so "locked/x.c" falls back to visible. The rules of the
  // root and of "open" keep working.
  expect_classes(matcher, {
                              {"open/x.h", false, TreeClass::Ignored},
                              {"locked/x.c", false, TreeClass::Visible},
                              {"x.o", false, TreeClass::Ignored},
                          });
}

// Each step adds a source that outranks the ones before it, so the order of the steps is the
// precedence being tested.
TEST(GlobalExcludes, FoundTheWayGitFindsIt) {
  testing::TempEnv env;
  const std::string home = env.home().string();
  const std::string config = (env.root() / "config").string();
  env.set("GIT_CONFIG_GLOBAL", std::nullopt);
  // Points at a path this test does not create, so the machine's own git configuration cannot
  // change the answers.
  env.set("GIT_CONFIG_SYSTEM", (env.root() / "no-system").string());
  EXPECT_EQ(find_global_excludes_file(), home + "/.config/git/ignore");
  env.set("XDG_CONFIG_HOME", config);
  EXPECT_EQ(find_global_excludes_file(), config + "/git/ignore");
  // A configured value outranks the default location. Its quotes are removed and "~" becomes the
  // home folder.
  testing::run_shell("mkdir -p '" + config + "/git' && printf '[core]\\n\\texcludesFile = \"~/x\"\\n' > '" + config + "/git/config'");
  EXPECT_EQ(find_global_excludes_file(), home + "/x");
  // The file in the home folder outranks the one under XDG_CONFIG_HOME. The key is expected to be
  // found in capitals, without quotes and under another section name.
  testing::run_shell("printf '[user]\\n  EXCLUDESFILE=~/first\\n' > '" + home + "/.gitconfig'");
  EXPECT_EQ(find_global_excludes_file(), home + "/first");
  const std::string explicit_file = (env.root() / "explicit").string();
  testing::run_shell("printf 'excludesfile = /etc/explicit-ignore\\n' > '" + explicit_file + "'");
  // An explicitly named file takes the place of both files written above.
  env.set("GIT_CONFIG_GLOBAL", explicit_file);
  EXPECT_EQ(find_global_excludes_file(), "/etc/explicit-ignore");
  env.set("GIT_CONFIG_GLOBAL", std::nullopt);
  // With neither variable set, there is no folder from which to form even the default path, so the
  // result is empty.
  env.set("HOME", std::nullopt);
  env.set("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(find_global_excludes_file(), std::nullopt);
}

}  // namespace
}  // namespace korvane
