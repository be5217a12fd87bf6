#include <gtest/gtest.h>

#include "shell/desktop/installed_icon.h"
#include "support/file_tree.h"

namespace korvane {
namespace {

using testing::FileTree;

constexpr const char* kName = "com.korvane.app";

TEST(InstalledIcon, FoundInHicolorOrUnthemedOnly) {
  struct Case {
    const char* file;  // the one file the second folder holds; empty: none
    bool installed;
  };
  const Case cases[] = {
      {"hicolor/scalable/apps/com.korvane.app.svg", true},
      {"hicolor/256x256/apps/com.korvane.app.png", true},
      {"com.korvane.app.png", true},                        // unthemed
      {"Adwaita/48x48/apps/com.korvane.app.png", false},    // another theme alone
      {"hicolor/48x48/apps/com.korvane.other.png", false},  // another program's icon
      {"hicolor/48x48/mimetypes/com.korvane.app.png", false},
      {"hicolor/48x48/apps/com.korvane.app.png/", false},  // a folder of that name
      {"", false},
  };
  for (const auto& c : cases) {
    FileTree tree;
    tree.folder("first/hicolor/48x48/apps");
    const std::string file = c.file;
    if (file.ends_with("/"))
      tree.folder("second/" + file);
    else if (!file.empty())
      tree.file("second/" + file, "icon");
    const std::vector<std::filesystem::path> folders{tree.path("missing"), tree.path("first"), tree.path("second")};
    EXPECT_EQ(icon_installed(kName, folders), c.installed) << c.file;
  }
}

}  // namespace
}  // namespace korvane
