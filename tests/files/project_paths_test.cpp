#include <gtest/gtest.h>

#include "files/project_paths.h"
#include "support/file_tree.h"

namespace korvane {
namespace {

using testing::FileTree;

TEST(ProjectPaths, LexicalCheckRefusesRelativeAndDotDotPaths) {
  const char* refused[] = {"", "relative/path", "./x", "/a/../b", "/a/..", "..", "~/x"};
  for (const char* path : refused)
    EXPECT_EQ(check_path_lexical(path), "caminho `" + std::string(path) + "` fora do projeto") << path;
  EXPECT_EQ(check_path_lexical(std::string("/a\0/b", 5)), "caminho `" + std::string("/a\0/b", 5) + "` fora do projeto");
  for (const char* path : {"/", "/a/b", "/a/./b", "/a..b/c", "/a/.../b"}) EXPECT_FALSE(check_path_lexical(path)) << path;
}

// Resolution errors and results on a built tree with links inside and outside the project.
TEST(ProjectPaths, ResolvesFoldersAndItemsInsideTheRoot) {
  FileTree outside;
  outside.file("secret.txt", "s");
  FileTree tree;
  tree.file("src/main.c", "int main;");
  tree.link("out-link", outside.root());
  tree.link("in-link", tree.path("src"));
  tree.link("file-link", tree.path("src/main.c"));
  const std::string root = tree.root();

  struct Row {
    const char* title;
    std::string result;
    std::string expected;
  };
  auto dir = [&](const std::string& d) {
    auto r = resolve_dir_in_root(root, d);
    return r ? *r : "!" + r.error();
  };
  auto item = [&](const std::string& root_text, const std::string& i) {
    auto r = resolve_item_in_root(root_text, i);
    return r ? *r : "!" + r.error();
  };
  const Row rows[] = {
      {"root is a folder of itself", dir(root), root},
      {"folder through a trailing slash", dir(root + "/src/"), root + "/src"},
      {"link to an inner folder resolves", dir(root + "/in-link"), root + "/src"},
      {"link leading outside", dir(root + "/out-link"), "!caminho `" + root + "/out-link` fora do projeto"},
      {"file is not a folder", dir(root + "/src/main.c"), "!`" + root + "/src/main.c` não é uma pasta"},
      {"missing folder", dir(root + "/nope"), "!pasta `" + root + "/nope` inacessível: No such file or directory"},
      {"relative root", item("rel", "/x"), "!caminho `rel` fora do projeto"},
      {"missing root", item(root + "/nope", root + "/x"),
       "!raiz `" + root + "/nope` inacessível: No such file or directory"},
      {"item link stays a link", item(root, root + "/out-link"), root + "/out-link"},
      {"item through a linked parent", item(root, root + "/in-link/main.c"), root + "/src/main.c"},
      {"item outside through a link", item(root, root + "/out-link/secret.txt"),
       "!caminho `" + root + "/out-link/secret.txt` fora do projeto"},
      {"the root itself", item(root, root + "/."), "!operação recusada na raiz do projeto `" + root + "/.`"},
      {"the root through a link", item(root + "/in-link/..", root), "!caminho `" + root + "/in-link/..` fora do projeto"},
      {"the file-system root", item(root, "/"), "!caminho `/` fora do projeto"},
      {"missing parent", item(root, root + "/no/x"), "!pasta `" + root + "/no` inacessível: No such file or directory"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.result, row.expected) << row.title;
  EXPECT_EQ(item(root + "/src/..", root + "/src/main.c"), "!caminho `" + root + "/src/..` fora do projeto");
}

TEST(ProjectPaths, CanonicalFileAcceptsOnlyRegularFiles) {
  FileTree tree;
  tree.file("a.txt", "a");
  tree.link("to-a", tree.path("a.txt"));
  EXPECT_EQ(*canonical_file(tree.path("to-a")), tree.path("a.txt"));
  EXPECT_EQ(canonical_file(tree.root()).error(), "`" + tree.root() + "` não é um arquivo");
  EXPECT_EQ(canonical_file(tree.path("b")).error(),
            "arquivo `" + tree.path("b") + "` inacessível: No such file or directory");
}

TEST(ProjectPaths, ReadDirEntriesTellsRealFoldersFromLinks) {
  FileTree tree;
  tree.folder("dir");
  tree.file("file");
  tree.link("dir-link", tree.path("dir"));
  tree.file(std::string("bad-\xFF-name"), "x");
  auto entries = read_dir_entries(tree.root());
  ASSERT_TRUE(entries) << entries.error();
  std::map<std::string, bool> folders;
  for (const auto& e : *entries) folders[e.name] = e.is_folder;
  EXPECT_EQ(folders, (std::map<std::string, bool>{
                         {"dir", true}, {"file", false}, {"dir-link", false}, {"bad-\xFF-name", false}}));
  EXPECT_EQ(read_dir_entries(tree.path("nope")).error(), "No such file or directory");
}

}  // namespace
}  // namespace korvane
