/*
 * Exercises the recent-projects list on a temporary store, writing rows with projects_touch and
 * reading them back as JSON through the projects_recent command. The fixture hands the command
 * harness the same store that the tests write to directly, so a row stored by either route shows
 * up in the other. Most timestamps are passed in by the tests, which keeps the expected order
 * fixed.
 */
#include <gtest/gtest.h>

#include "commands/all_commands.h"
#include "store/recent_projects.h"
#include "support/command_harness.h"
#include "support/temp_store.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::CommandHarness;
using testing::TempStore;

class RecentProjects : public ::testing::Test {
 protected:
  RecentProjects() { harness.add_state(temp.shared()); }

  json recent() { return harness.call("projects_recent").json(); }

  TempStore temp;
  CommandHarness harness{store_commands()};
};

TEST_F(RecentProjects, EmptyListIsAnEmptyArray) { EXPECT_EQ(recent(), json::array()); }

TEST_F(RecentProjects, NewestFirstAndTiesInPathByteOrder) {
  // The three paths opened at 200 sort by their bytes: Z is 0x5A, b is 0x62 and é starts with 0xC3
  // in UTF-8. An order that ignored case would put /b before /Z.
  ASSERT_TRUE(projects_touch(temp.store(), "/b", 200));
  ASSERT_TRUE(projects_touch(temp.store(), "/a", 100));
  ASSERT_TRUE(projects_touch(temp.store(), "/Z", 200));
  ASSERT_TRUE(projects_touch(temp.store(), "/é", 200));
  EXPECT_EQ(recent(), json::parse(R"([{"path":"/Z","lastOpenedAt":200},{"path":"/b","lastOpenedAt":200},
                                      {"path":"/é","lastOpenedAt":200},{"path":"/a","lastOpenedAt":100}])"));
}

TEST_F(RecentProjects, OpeningAgainMovesToTheTopWithoutASecondRow) {
  ASSERT_TRUE(projects_touch(temp.store(), "/a", 100));
  ASSERT_TRUE(projects_touch(temp.store(), "/b", 200));
  ASSERT_TRUE(projects_touch(temp.store(), "/a", 300));
  EXPECT_EQ(recent(), json::parse(R"([{"path":"/a","lastOpenedAt":300},{"path":"/b","lastOpenedAt":200}])"));
}

TEST_F(RecentProjects, RemovingForgetsOnlyThatPathAndOpeningAgainListsItAgain) {
  ASSERT_TRUE(projects_touch(temp.store(), "/a", 100));
  ASSERT_TRUE(projects_touch(temp.store(), "/b", 200));
  ASSERT_TRUE(harness.call("projects_remove", {{"path", "/b"}}).ok());
  // Removing a path that was never stored must succeed as well and leave /a in place.
  ASSERT_TRUE(harness.call("projects_remove", {{"path", "/never"}}).ok());
  EXPECT_EQ(recent(), json::parse(R"([{"path":"/a","lastOpenedAt":100}])"));
  ASSERT_TRUE(projects_touch(temp.store(), "/b", 300));
  EXPECT_EQ(recent()[0]["path"], "/b");
}

TEST_F(RecentProjects, TouchFromTheInterfaceStoresThePathByteForByteAndListsItFirst) {
  ASSERT_TRUE(projects_touch(temp.store(), "/old", 100));
  // Decomposed accent, trailing blank and separator: nothing is normalised.
  const std::string path = "/home/ana/Proje\u0301to /";
  auto answer = harness.call("projects_touch", {{"path", path}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  // A default-constructed json is null, so the command must answer null and not an empty object or
  // array.
  EXPECT_EQ(answer.json(), json());
  const json list = recent();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["path"], path);
  // The call sends no time, so the stored one has to be filled in by the command; it lies far
  // above the 100 of /old, which is why the new path comes first.
  EXPECT_GT(list[0]["lastOpenedAt"].get<std::int64_t>(), 1700000000);
}

}  // namespace
}  // namespace korvane
