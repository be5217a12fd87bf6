#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/start_assets.h"
#include "support/asset_table_builder.h"

namespace korvane {
namespace {

using testing::BuiltAssetTable;

const std::string kPage =
    "<!doctype html><html><head>"
    "<script type=\"module\" crossorigin src=\"/assets/index-12345678.js\"></script>"
    "<link rel=\"stylesheet\" crossorigin href=\"/assets/index-12345678.css\">"
    "</head><body><div id=\"root\"></div></body></html>";

TEST(StartAssets, HandsOverThePageAndTheFilesItNamesOnceThenLeavesThemToTheTable) {
  BuiltAssetTable built({{"/index.html", kPage},
                         {"/assets/index-12345678.js", "export const a = 1;"},
                         {"/assets/index-12345678.css", "body { margin: 0 }"},
                         {"/assets/font-12345678.woff2", std::string("\x77\x4f\x46\x32\x00", 5)}});
  const AssetTable& table = built.table();
  StartAssets start(table);

  EXPECT_EQ(start.take("/"), kPage) << "the root is the page";
  EXPECT_EQ(start.take("/index.html"), std::nullopt) << "the page was handed over already";
  EXPECT_EQ(start.take("/assets/index-12345678.css"), table.lookup("/assets/index-12345678.css"));
  EXPECT_EQ(start.take("/assets/index-12345678.js"), table.lookup("/assets/index-12345678.js"));
  EXPECT_EQ(start.take("/assets/index-12345678.js"), std::nullopt);
  EXPECT_EQ(start.take("/assets/font-12345678.woff2"), std::nullopt) << "the page does not name it";
  EXPECT_EQ(start.take("/assets/missing.js"), std::nullopt);
}

TEST(StartAssets, WithoutAPageNothingIsPrepared) {
  BuiltAssetTable built(std::map<std::string, std::string>{{"/assets/index-12345678.js", "export const a = 1;"}});
  StartAssets start(built.table());
  EXPECT_EQ(start.take("/index.html"), std::nullopt);
  EXPECT_EQ(start.take("/assets/index-12345678.js"), std::nullopt);

  AssetTable empty({}, {});
  StartAssets none(empty);
  EXPECT_EQ(none.take("/"), std::nullopt);
}

TEST(StartAssets, OnlyOneOfManyConcurrentRequestsForAFileGetsThePreparedCopy) {
  BuiltAssetTable built({{"/index.html", kPage}, {"/assets/index-12345678.js", std::string(200000, 'x')}});
  StartAssets start(built.table());
  std::atomic<int> handed{0};
  std::vector<std::thread> requests;
  for (int i = 0; i < 8; ++i)
    requests.emplace_back([&] {
      if (auto contents = start.take("/assets/index-12345678.js")) {
        EXPECT_EQ(contents->size(), 200000u);
        ++handed;
      }
    });
  for (auto& request : requests) request.join();
  EXPECT_EQ(handed.load(), 1);
}

TEST(StartAssets, NamedFilesAreTheTablesAbsolutePathsEachOnce) {
  BuiltAssetTable built({{"/index.html", kPage},
                         {"/assets/a-12345678.js", "a"},
                         {"/assets/b-12345678.css", "b"},
                         {"/favicon.png", "c"}});
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {kPage, {}},  // names files this table does not hold
      {"<script src=\"/assets/a-12345678.js\"></script><script src=\"/assets/a-12345678.js\"></script>",
       {"/assets/a-12345678.js"}},
      {"<link href=\"/assets/b-12345678.css\"><script src=\"/assets/a-12345678.js\"></script>",
       {"/assets/a-12345678.js", "/assets/b-12345678.css"}},
      {"<link rel=\"icon\" href=\"/favicon.png\"><a href=\"https://korvane.app/\">site</a>", {"/favicon.png"}},
      {"<script src=\"assets/a-12345678.js\"></script>", {}},  // relative: not a table path
      {"<script src=\"/assets/a-12345678.js", {}},            // unterminated attribute
      {"", {}},
  };
  for (const auto& [page, expected] : cases) EXPECT_EQ(files_named_by_page(page, built.table()), expected) << page;
}

}  // namespace
}  // namespace korvane
