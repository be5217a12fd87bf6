/*
 * Tests the rules by which search paths are cleaned, merged and cached. Three tables feed
 * merge_search_paths() a login path and a process path, covering duplicates, folders that depend
 * on the working folder, and pieces with blanks or quotes. The last two tests use a temporary
 * store to show which path is in effect, given the cache and PATH, and that a rebuild stores its
 * merge as the new cache.
 */
#include <gtest/gtest.h>

#include "engines/search_path.h"
#include "store/prefs.h"
#include "support/temp_store.h"

namespace korvane {
namespace {

using testing::TempStore;

// One row of a merge table: the login shell's and the process's search paths, and their merge.
struct MergeCase {
  const char* title;
  // std::nullopt stands for a login shell that gave no path. A text without a usable entry, such
  // as ` : `, merges the same way.
  std::optional<std::string> login;
  std::optional<std::string> process;
  std::string merged;
};

TEST(SearchPath, MergeKeepsTheFirstOfEachEntryLoginShellFirst) {
  // Entries are compared without their trailing slash, but the first spelling is kept: /opt/tools/
  // from the login shell stays and /opt/tools from the process is dropped. Duplicates are removed
  // only when the login side has a usable entry, so /a::bin:/a alone gives /a:/a, while the login
  // path /a:/a/ gives /a. For the root folder, // counts as a repeat of /.
  const MergeCase cases[] = {
      {"login entries first, duplicates by trailing slash dropped", "/usr/local/sbin:/opt/tools/::  :/usr/bin",
       "/opt/tools:/usr/bin/:/home/u/bin", "/usr/local/sbin:/opt/tools/:/usr/bin:/home/u/bin"},
      {"names differing in letter case are two folders", "/Opt", "/opt:/Opt/", "/Opt:/opt"},
      {"entries are handed on trimmed and unquoted", "/x :/y", "/y/", "/x:/y"},
      {"no login entry leaves the process path's absolute entries, repeats included", std::nullopt, "/a::bin:/a",
       "/a:/a"},
      {"blank login entries count as none", " : ", "/bin::/bin", "/bin:/bin"},
      {"nothing at all", std::nullopt, std::nullopt, ""},
      {"login only", "/a:/a/", std::nullopt, "/a"},
      {"the root folder", "/", "//:/bin", "/:/bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_search_paths(c.login, c.process), c.merged) << c.title;
}

TEST(SearchPath, MergeTakesOnlyFoldersThatDoNotDependOnTheWorkingFolder) {
  // An absolute path can still depend on the working folder through the cwd link of a process or
  // thread under /proc. It is recognised after extra slashes and dots are resolved, and a `..`
  // after cwd does not rescue it. The name has to be a whole component below a process, so
  // /proc/1/cwdx and /proc/cwd are kept. `~/bin` counts as relative because the tilde is not
  // expanded.
  const MergeCase cases[] = {
      {"the current folder", ".:/usr/bin", "/bin:.", "/usr/bin:/bin"},
      {"a bare folder name", "bin:/usr/bin", "bin:/bin", "/usr/bin:/bin"},
      {"empty entries", ":/usr/bin:", "::/bin", "/usr/bin:/bin"},
      {"a relative path", "./tools:../bin:/usr/bin", "~/bin:/bin", "/usr/bin:/bin"},
      {"this process's working folder", "/proc/self/cwd/bin:/usr/bin", "/proc/self/cwd:/bin", "/usr/bin:/bin"},
      {"another process's working folder", "/proc/123/cwd:/usr/bin", "/proc/thread-self/cwd/x:/bin", "/usr/bin:/bin"},
      {"a thread's working folder", "/proc/self/task/7/cwd/bin:/usr/bin", "/bin", "/usr/bin:/bin"},
      {"a working folder spelled another way", "//proc/./self//cwd:/usr/bin", "/usr/../proc/1/cwd/..:/bin",
       "/usr/bin:/bin"},
      {"a working folder behind a process's root", "/proc/self/root/proc/self/cwd/bin:/usr/bin", "/bin",
       "/usr/bin:/bin"},
      {"a process's root and other /proc folders are fixed", "/proc/self/root/usr/bin:/proc/1/cwdx",
       "/proc/self/fdinfo:/proc/cwd", "/proc/self/root/usr/bin:/proc/1/cwdx:/proc/self/fdinfo:/proc/cwd"},
      {"only entries that depend on the working folder in the login shell", ".:bin:/proc/self/cwd", "/bin:/bin",
       "/bin:/bin"},
      {"absolute folders kept in their order, repeats dropped", "/opt/z:/usr/bin:/opt/a/", "/opt/a:/usr/bin:/sbin",
       "/opt/z:/usr/bin:/opt/a/:/sbin"},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_search_paths(c.login, c.process), c.merged) << c.title;
}

// A piece written by hand is judged trimmed and unquoted, and handed on in that form: as written,
// ` /usr/bin` or `"/usr/bin` is a relative folder named " " or `"` under wherever a program runs.
TEST(SearchPath, MergeHandsOnEachFolderInTheFormItWasJudgedIn) {
  // Cleaning comes before both the relative check and the duplicate check. ` /usr/bin`,
  // `"/usr/bin/"` and `/usr/bin` therefore merge to one /usr/bin, and `" bin"` becomes bin, which
  // is relative and dropped. Quotes need not be paired, and blanks inside a name, as in `/opt/my
  // tools`, are kept.
  const MergeCase cases[] = {
      {"a leading space", " /usr/bin", "/bin", "/usr/bin:/bin"},
      {"a trailing tab", "/usr/bin\t", "/bin", "/usr/bin:/bin"},
      {"an opening quote only", "\"/usr/bin", "/bin", "/usr/bin:/bin"},
      {"a closing quote only", "/usr/bin\"", "/bin", "/usr/bin:/bin"},
      {"quoted and spaced", "  \"/opt/my tools\"  ", "/bin", "/opt/my tools:/bin"},
      {"doubled quotes", "\"\"/opt/x\"\"", std::nullopt, "/opt/x"},
      {"in the inherited path too", std::nullopt, " /usr/bin:\"/bin\"", "/usr/bin:/bin"},
      {"a written form repeats the clean one", " /usr/bin:\"/usr/bin/\"", "/usr/bin", "/usr/bin"},
      {"quotes around a relative folder", "\" bin\":/usr/bin", "\".\"", "/usr/bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_search_paths(c.login, c.process), c.merged) << c.title;
}

TEST(SearchPath, EffectivePathIsTheCacheWhenItHoldsTextElseThisProcessPath) {
  TempStore temp;
  // A cached text is cleaned again when it is read, as it may hold entries that a merge would now
  // drop. If nothing usable remains, as with `.:bin`, the process PATH is used just as if there
  // were no cache.
  struct Case {
    const char* title;
    nlohmann::json cache;  // null: no row
    std::optional<std::string> process;
    std::string effective;
  } cases[] = {
      {"cache as stored", "/a:/b/", "/p", "/a:/b/"},
      {"a cache of an earlier version with entries as written", " /a:\"/b/\":/c ", "/p", "/a:/b/:/c"},
      {"a cache of an earlier version without its relative entries", ".:/a:bin:/proc/self/cwd/bin:/b", "/p", "/a:/b"},
      {"blank cache", "   ", "/p", "/p"},
      {"a cache of relative entries only", ".:bin", "/p", "/p"},
      {"cache not a string", 5, "/p", "/p"},
      {"no cache", nullptr, "/p", "/p"},
      {"no cache and no PATH", nullptr, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // Removes the row left by the case before, so a case with a null cache really starts without
    // one.
    ASSERT_TRUE(prefs_delete(temp.store(), kPathCacheKey));
    if (!c.cache.is_null()) {
      ASSERT_TRUE(write_pref(temp.store(), kPathCacheKey, c.cache));
    }
    // std::nullopt gives the case with no PATH at all, whose effective path is empty.
    temp.env().set("PATH", c.process);
    EXPECT_EQ(effective_path(temp.store()), c.effective) << c.title;
  }
}

TEST(SearchPath, RebuildStoresTheMergeAsTheCache) {
  TempStore temp;
  temp.env().set("PATH", "/usr/bin:/bin");
  auto merged = rebuild_search_path(temp.store(), "/opt/x/bin:/bin/");
  ASSERT_TRUE(merged) << merged.error();
  // /bin/ from the login side comes first and keeps its slash, so the /bin of PATH is a repeat and
  // only /usr/bin is added.
  EXPECT_EQ(*merged, "/opt/x/bin:/bin/:/usr/bin");
  EXPECT_EQ(*read_pref(temp.store(), kPathCacheKey), "/opt/x/bin:/bin/:/usr/bin");
  temp.env().set("PATH", std::nullopt);
  // With neither a login path nor PATH, the rebuild still succeeds and stores an empty text over
  // the earlier cache, so stale folders do not stay in effect.
  ASSERT_TRUE(rebuild_search_path(temp.store(), std::nullopt));
  EXPECT_EQ(*read_pref(temp.store(), kPathCacheKey), "");
  EXPECT_EQ(effective_path(temp.store()), "");
}

}  // namespace
}  // namespace korvane
