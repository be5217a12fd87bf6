/*
 * Checks the table of interface files from two sides. Small tables built in memory pin down the
 * lookup rules, and the table from embedded_assets() is then compared with the files in ui/dist,
 * which needs a built interface and is skipped without one. Of those two comparisons, one walks
 * the disk and looks each file up, while the other reads the table's own pages, styles and scripts
 * and looks up the names they mention.
 */
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/embedded_assets.h"
#include "support/asset_table_builder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::BuiltAssetTable;

TEST(AssetTable, LooksUpDecompressedContentsAndAnswersThePageAtTheRoot) {
  // The explicit length is needed: the literal starts with a zero byte, so a plain conversion
  // would stop there and give an empty string.
  const std::string binary("\x00\x01\xff\x80", 4);
  BuiltAssetTable built({{"/index.html", "<!doctype html><div id=root></div>"},
                         {"/assets/a-12345678.js", "export const a = 1;"},
                         {"/assets/b-12345678.js", "export const a = 1;"},
                         {"/assets/logo.png", binary}});
  const AssetTable& table = built.table();

  EXPECT_EQ(table.lookup("/index.html"), "<!doctype html><div id=root></div>");
  EXPECT_EQ(table.lookup("/"), table.lookup("/index.html"));
  EXPECT_EQ(table.lookup("/assets/logo.png"), binary);
  EXPECT_EQ(table.lookup("/assets/a-12345678.js"), table.lookup("/assets/b-12345678.js"));
  // Four paths but three contents, since both scripts hold the same text.
  EXPECT_EQ(table.stored_count(), 3u) << "equal contents are stored once";
  EXPECT_EQ(table.lookup("/assets/missing.js"), std::nullopt);
  EXPECT_EQ(table.lookup("index.html"), std::nullopt);
}

TEST(AssetTable, ContentTypesFollowTheFileKind) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/", "text/html; charset=utf-8"},
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-BLMNuGaK.js", "text/javascript; charset=utf-8"},
      {"/assets/index-Bk61igr0.css", "text/css; charset=utf-8"},
      {"/assets/logo-BDd78Etf.png", "image/png"},
      {"/assets/geist-latin-400-normal-AbCdEfGh.woff2", "font/woff2"},
      {"/assets/thing.unknown", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(AssetTable::content_type(path), type) << path;
}

TEST(AssetTable, AnEmptyTableAnswersNothing) {
  // The root is answered through /index.html, so with no such entry it has no answer either.
  AssetTable table({}, {});
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.lookup("/"), std::nullopt);
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// Request paths named by a page, a style sheet or a script: absolute "/assets/..." references
// and the relative names that scripts load each other by.
std::set<std::string> named_files(const std::string& text) {
  std::set<std::string> names;
  // The last dot must be followed by a letter or digit, so "/assets/a.js." at the end of a
  // sentence gives "/assets/a.js".
  static const std::regex absolute(R"((/assets/[A-Za-z0-9_.@-]+\.[A-Za-z0-9]+))");
  // A relative name counts only right after a quote or parenthesis and with a hyphen and eight
  // characters before its extension: "./b-12345678.js" is taken, "./util.js" is not.
  static const std::regex relative(R"(["'`(]\.?/?([A-Za-z0-9_@-]+-[A-Za-z0-9_-]{8}\.(?:js|css|woff2|png|svg)))");
  for (std::sregex_iterator it(text.begin(), text.end(), absolute), end; it != end; ++it) names.insert((*it)[1]);
  for (std::sregex_iterator it(text.begin(), text.end(), relative), end; it != end; ++it)
    names.insert("/assets/" + (*it)[1].str());
  return names;
}

class EmbeddedInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(dist_ / "index.html")) GTEST_SKIP() << "the interface is not built into this tree (no ui/dist)";
  }
  const fs::path dist_ = fs::path(KORVANE_SOURCE_DIR) / "ui" / "dist";
};

TEST_F(EmbeddedInterface, EveryBuiltFileIsServedWithItsBytesAndEqualContentsAreStoredOnce) {
  const AssetTable& table = embedded_assets();
  std::set<std::string> distinct;
  std::size_t files = 0;
  // The iterator is kept by hand because skipping a folder's contents is a call on the iterator,
  // not on its entry.
  for (auto it = fs::recursive_directory_iterator(dist_); it != fs::recursive_directory_iterator(); ++it) {
    const auto& item = *it;
    // Dot folders hold the build's own records (its manifest), which the program does not carry.
    if (item.is_directory() && item.path().filename().string().starts_with(".")) {
      // Without this, continue would pass over the folder's own entry and the walk would still go
      // into it.
      it.disable_recursion_pending();
      continue;
    }
    if (!item.is_regular_file()) continue;
    const std::string path = "/" + fs::relative(item.path(), dist_).generic_string();
    const std::string contents = read_file(item.path());
    auto served = table.lookup(path);
    ASSERT_TRUE(served) << path << " is not in the table";
    // Compared inside EXPECT_TRUE so that a mismatch prints the path and not two whole files.
    EXPECT_TRUE(*served == contents) << path << " is served with other bytes";
    distinct.insert(contents);
    ++files;
  }
  // The loop found each disk file in the table; equal counts show that the table holds no further
  // paths.
  EXPECT_EQ(table.paths().size(), files);
  EXPECT_EQ(table.stored_count(), distinct.size());
  EXPECT_EQ(table.lookup("/"), table.lookup("/index.html"));
}

TEST_F(EmbeddedInterface, EveryFileThatThePageStylesOrScriptsNameIsInTheTable) {
  const AssetTable& table = embedded_assets();
  std::set<std::string> wanted;
  for (const auto& path : table.paths()) {
    const std::string p(path);
    if (!p.ends_with(".html") && !p.ends_with(".css") && !p.ends_with(".js")) continue;
    for (auto& name : named_files(*table.lookup(p))) wanted.insert(name);
  }
  const std::string page = *table.lookup("/index.html");
  EXPECT_NE(page.find("<script type=\"module\""), std::string::npos) << "the page loads one module script";
  // An empty set would let the loop below pass without checking a thing.
  EXPECT_FALSE(wanted.empty());
  for (const auto& name : wanted) EXPECT_TRUE(table.contains(name)) << name << " is named but not embedded";
}

}  // namespace
}  // namespace korvane
