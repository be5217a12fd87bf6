/*
 * Builds a small tree of entries called prog, some runnable and some not, and checks in a table
 * which one find_executable picks for a name and a search path, or the exact text of its failure.
 * A second test checks process_search_path with PATH set and unset, and hands the fallback to
 * find_executable.
 */
#include "platform/executable_lookup.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/file_tree.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::FileTree;

TEST(ExecutableLookup, FindsOnlyAbsoluteExecutableFilesAndNeverABareOrRelativeName) {
  FileTree tree;
  auto executable = [&](const std::string& relative) {
    const std::string path = tree.file(relative, "#!/bin/sh\nexit 0\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  };
  // Runnable on purpose: when a case passes this one over, the relative entry is the reason and
  // not a missing permission.
  executable("proj/prog");
  const std::string good = executable("bin/prog");
  tree.file("plain/prog", "not executable");
  tree.folder("dir/prog");
  // The project folder named relative to where this process runs: it would be found if a
  // relative entry were followed.
  const std::string project = fs::relative(tree.path("proj"), fs::current_path()).string();
  // With an absolute path here, the cases about relative entries would prove nothing.
  ASSERT_NE(project.front(), '/');

  struct Case {
    const char* title;
    std::string name;
    std::string search_path;
    std::string answer;  // the path found, or "!" and the failure
  } cases[] = {
      {"empty and relative entries skipped", "prog", "::" + project + ":" + tree.path("bin"), good},
      {"the working folder through /proc skipped", "prog", "/proc/self/cwd/" + project + ":" + tree.path("bin"), good},
      {"folder with a trailing slash", "prog", tree.path("bin") + "/", good},
      {"file without execute permission skipped", "prog", tree.path("plain") + ":" + tree.path("bin"), good},
      {"folder of that name skipped", "prog", tree.path("dir") + ":" + tree.path("bin"), good},
      {"only a relative entry holds it", "prog", ":.:" + project, "!não encontrado em nenhuma pasta absoluta do PATH"},
      {"empty search path", "prog", "", "!não encontrado em nenhuma pasta absoluta do PATH"},
      {"absolute path", good, "", good},
      {"absolute path that is missing", tree.path("nada"), "", "!No such file or directory"},
      {"absolute path without execute permission", tree.path("plain/prog"), "", "!Permission denied"},
      {"relative path", project + "/prog", tree.path("bin"), "!caminho relativo recusado"},
      {"dot-slash path", "./prog", tree.path("bin"), "!caminho relativo recusado"},
      {"empty name", "", tree.path("bin"), "!nome de programa inválido"},
  };
  for (const auto& c : cases) {
    const auto found = find_executable(c.name, c.search_path);
    // A path that was found starts with '/', so the "!" keeps failures apart from answers in a
    // single string.
    const std::string answer = found ? *found : "!" + found.error();
    EXPECT_EQ(answer, c.answer) << c.title;
  }
}

TEST(ExecutableLookup, ProcessSearchPathIsPathOrTheSystemDefault) {
  testing::TempEnv env;
  env.set("PATH", ":/opt/x:.");
  // Relative and empty entries come back untouched; skipping them is left to find_executable.
  EXPECT_EQ(process_search_path(), ":/opt/x:.");
  env.set("PATH", std::nullopt);
  const std::string fallback = process_search_path();
  EXPECT_NE(fallback.find("/usr/bin"), std::string::npos) << fallback;
  // The fallback has to work as a search path, so a program expected on any such system is looked
  // up in it.
  EXPECT_TRUE(find_executable("sh", fallback).ok()) << fallback;
}

}  // namespace
}  // namespace korvane
