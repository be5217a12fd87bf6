/*
 * Checks creating, renaming and deleting items in a project folder, mostly through the commands
 * `fs_create_file`, `fs_create_dir`, `fs_rename` and `fs_delete`. Name checking is also tested on
 * its own. The tests hold the operations to the project root: paths that lead outside are refused,
 * the root itself cannot be renamed or deleted, and links are handled as items and not followed.
 * Error texts are compared in full, so a change of wording shows up here.
 */
#include <gtest/gtest.h>

#include "files/item_operations.h"
#include "support/command_harness.h"
#include "support/file_tree.h"
#include "support/unprivileged.h"

namespace korvane {
namespace {

using testing::FileTree;

TEST(ItemOperations, NamesAreCheckedInOrderAndNeverTrimmed) {
  struct Row {
    std::string name;
    std::optional<std::string> error;
  } rows[] = {
      {"", "nome inválido: vazio"},
      {"a/b", "nome inválido `a/b`: contém separador de caminho"},
      {"a\\b", "nome inválido `a\\b`: contém separador de caminho"},
      {"a\tb", "nome inválido `a\\tb`: contém caractere de controle"},
      {"\"q\"\x01\x7F", "nome inválido `\\\"q\\\"\\u{1}\\u{7f}`: contém caractere de controle"},
      {"..", "nome inválido `..`"},
      {".", "nome inválido `.`"},
      {" spaced ", std::nullopt},
      {"a:b*", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(validate_item_name(row.name), row.error) << row.name;
}

// The rows share one tree and run in order. "inside a file" needs "b.txt" before "rename" turns it
// into "c.txt", which "taken" then uses. A bad name is reported even when the root is bad too.
// Renaming an item to its present name succeeds and returns the same path.
TEST(ItemOperations, CreateAndRenameStayInsideTheProject) {
  FileTree outside;
  FileTree tree;
  tree.file("src/a.txt", "keep");
  tree.file("b.txt", "b");
  // Creating below this link is refused because it resolves to a folder outside the project.
  // Renaming the link is allowed, since the link itself lies inside.
  tree.link("out", outside.root());
  const std::string root = tree.root();
  testing::CommandHarness harness;
  struct Row {
    const char* title;
    const char* command;
    nlohmann::json args;
    std::string expected;  // JSON text of the answer, or "!" and the error
  } rows[] = {
      {"file", "fs_create_file", {{"root", root}, {"parent", root + "/src/"}, {"name", "new.txt"}},
       "\"" + root + "/src/new.txt\""},
      {"folder", "fs_create_dir", {{"root", root}, {"parent", root}, {"name", "dir"}}, "\"" + root + "/dir\""},
      {"existing file", "fs_create_file", {{"root", root}, {"parent", root + "/src"}, {"name", "a.txt"}},
       "!não foi possível criar o arquivo `a.txt`: File exists"},
      {"existing folder", "fs_create_dir", {{"root", root}, {"parent", root}, {"name", "src"}},
       "!não foi possível criar a pasta `src`: File exists"},
      {"outside", "fs_create_file", {{"root", root}, {"parent", root + "/out"}, {"name", "x"}},
       "!caminho `" + root + "/out` fora do projeto"},
      {"inside a file", "fs_create_dir", {{"root", root}, {"parent", root + "/b.txt"}, {"name", "x"}},
       "!`" + root + "/b.txt` não é uma pasta"},
      {"name before root", "fs_create_dir", {{"root", "nope"}, {"parent", root}, {"name", ""}}, "!nome inválido: vazio"},
      {"rename", "fs_rename", {{"root", root}, {"path", root + "/b.txt"}, {"newName", "c.txt"}}, "\"" + root + "/c.txt\""},
      {"same name", "fs_rename", {{"root", root}, {"path", root + "/src"}, {"newName", "src"}}, "\"" + root + "/src\""},
      {"taken", "fs_rename", {{"root", root}, {"path", root + "/c.txt"}, {"newName", "src"}},
       "!já existe um item chamado `src` nesta pasta"},
      {"missing", "fs_rename", {{"root", root}, {"path", root + "/zz"}, {"newName", "y"}},
       "!item `" + root + "/zz` inacessível: No such file or directory"},
      {"root", "fs_rename", {{"root", root}, {"path", root}, {"newName", "y"}},
       "!operação recusada na raiz do projeto `" + root + "`"},
      {"the link itself", "fs_rename", {{"root", root}, {"path", root + "/out"}, {"newName", "out2"}},
       "\"" + root + "/out2\""},
  };
  for (const auto& row : rows) {
    auto answer = harness.call(row.command, row.args);
    EXPECT_EQ(answer.ok() ? answer.data : "!" + answer.data, row.expected) << row.title;
  }
  // The refused creation of "a.txt" must not have emptied the existing file.
  EXPECT_EQ(tree.read("src/a.txt"), "keep");
  EXPECT_TRUE(tree.exists("src/new.txt"));
  // The rename must move the link itself, not replace it with a copy of its target.
  EXPECT_TRUE(std::filesystem::is_symlink(tree.path("out2")));
}

TEST(ItemOperations, DeleteRemovesFoldersWholeAndLinksAlone) {
  FileTree outside;
  outside.file("precious/data", "d");
  FileTree tree;
  tree.file("dir/.git/HEAD", "ref");
  tree.file("dir/ignored/x.o", "o");
  tree.file("dir/read-only", "r");
  // On POSIX systems, removing a file needs write permission on its folder, not on the file, so
  // this mode must not stop the deletion.
  ASSERT_EQ(::chmod(tree.path("dir/read-only").c_str(), 0444), 0);
  // One link lies inside the deleted folder and another is deleted directly. Neither may be
  // followed, or the data outside the project would be lost.
  tree.link("dir/to-outside", outside.path("precious"));
  tree.link("folder-link", outside.path("precious"));
  testing::CommandHarness harness;
  auto remove = [&](const std::string& path) { return harness.call("fs_delete", {{"root", tree.root()}, {"path", path}}); };
  // A successful delete has no value to return, so the answer is the JSON text "null".
  EXPECT_EQ(remove(tree.path("folder-link")).data, "null");
  EXPECT_EQ(remove(tree.path("dir")).data, "null");
  EXPECT_FALSE(tree.exists("dir"));
  EXPECT_FALSE(tree.exists("folder-link"));
  EXPECT_EQ(outside.read("precious/data"), "d");
  // The root is refused even though it exists and lies within the project, since deleting it would
  // remove the project itself.
  EXPECT_EQ(remove(tree.root()).error(), "operação recusada na raiz do projeto `" + tree.root() + "`");
  EXPECT_EQ(remove(tree.path("gone")).error(), "item `" + tree.path("gone") + "` inacessível: No such file or directory");
}

TEST(ItemOperations, DeleteRemovesReadOnlyFoldersToo) {
  // Root ignores folder permissions, so the modes set below would test nothing when run as root.
  if (testing::rerun_as_unprivileged_user()) return;
  FileTree tree;
  tree.file("dir/ro/inner/a.txt", "a");
  // Without write permission on a folder its entries cannot be removed, so a plain recursive
  // delete would fail at "a.txt" and again at "inner". The command has to get past both levels.
  ASSERT_EQ(::chmod(tree.path("dir/ro/inner").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(tree.path("dir/ro").c_str(), 0555), 0);
  testing::CommandHarness harness;
  EXPECT_EQ(harness.call("fs_delete", {{"root", tree.root()}, {"path", tree.path("dir")}}).data, "null");
  EXPECT_FALSE(tree.exists("dir"));
}

}  // namespace
}  // namespace korvane
