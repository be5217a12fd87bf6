/*
 * Drives route_to_window with one fixed set of windows and a table of paths, checking the kind of
 * route and the window label for each. An equal project path wins over containment, containment
 * goes by whole path components, and a worktree is routed through the project it belongs to.
 */
#include <gtest/gtest.h>

#include "lifecycle/window_routing.h"

namespace korvane {
namespace {

TEST(WindowRouting, FindsTheWindowOfAPath) {
  // The twins name the same folder, one with a trailing separator. "/w/twin" equals both and gets
  // the first, twin-a, while "/w/twin/x" lies inside both and gets the last, twin-b.
  const std::vector<ProjectWindow> windows = {{"outer", "/w/app"}, {"inner", "/w/app/lib"}, {"twin-a", "/w/twin"}, {"twin-b", "/w/twin/"}};
  struct Case { const char* name; const char* path; std::optional<std::string> worktree_of; WindowRoute::Kind kind; const char* label; };
  const Case cases[] = {
      {"equal project", "/w/app", std::nullopt, WindowRoute::Kind::Window, "outer"},
      {"equal with extra separators and dots", "/w//app/./", std::nullopt, WindowRoute::Kind::Window, "outer"},
      {"file in the inner project", "/w/app/lib/src/a.cpp", std::nullopt, WindowRoute::Kind::Window, "inner"},
      {"file in the outer project", "/w/app/src/a.cpp", std::nullopt, WindowRoute::Kind::Window, "outer"},
      {"equality picks the first twin", "/w/twin", std::nullopt, WindowRoute::Kind::Window, "twin-a"},
      {"containment picks the last twin", "/w/twin/x", std::nullopt, WindowRoute::Kind::Window, "twin-b"},
      {"letter case matters", "/W/app", std::nullopt, WindowRoute::Kind::NoWindow, ""},
      {"a prefix is no parent", "/w/application", std::nullopt, WindowRoute::Kind::NoWindow, ""},
      {"worktree outside its project", "/data/wt/abc", std::string("/w/app/lib"), WindowRoute::Kind::Window, "inner"},
      {"worktree of a folder inside a window", "/data/wt/abc", std::string("/w/app/other"), WindowRoute::Kind::Window, "outer"},
      {"worktree of a project nobody shows", "/data/wt/abc", std::string("/elsewhere"), WindowRoute::Kind::NoWindow, ""},
      {"no window shows it", "/tmp/x", std::nullopt, WindowRoute::Kind::NoWindow, ""},
  };
  // The label is checked for unrouted paths too and must then be empty: "/w/application" begins
  // with the characters of "/w/app" but is not inside it.
  for (const auto& c : cases) {
    WindowRoute route = route_to_window(windows, c.path, c.worktree_of);
    EXPECT_EQ(route.kind, c.kind) << c.name;
    EXPECT_EQ(route.label, c.label) << c.name;
  }
}

}  // namespace
}  // namespace korvane
