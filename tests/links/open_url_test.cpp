// Opening the product's pages: each allowed address goes to the desktop's https handler as its
// only argument; anything else is refused and nothing is opened. The handler is a fake desktop
// entry in the isolated XDG folders of a private bus run, which records its arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "commands/all_commands.h"
#include "support/command_harness.h"
#include "support/eventually.h"
#include "support/private_session_bus.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;

fs::path xdg(const char* name) { return std::getenv(name); }

// A desktop entry for https whose program appends one line per call: the argument count, then
// each argument on a line of its own.
fs::path install_recording_handler() {
  const fs::path record = xdg("HOME") / "opened.txt";
  const fs::path script = xdg("HOME") / "record-open.sh";
  std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '" << record.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  fs::create_directories(xdg("XDG_DATA_HOME") / "applications");
  std::ofstream(xdg("XDG_DATA_HOME") / "applications" / "korvane-test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string()
      << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n";
  fs::create_directories(xdg("XDG_CONFIG_HOME"));
  std::ofstream(xdg("XDG_CONFIG_HOME") / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=korvane-test-browser.desktop\n"
         "x-scheme-handler/http=korvane-test-browser.desktop\n";
  return record;
}

TEST(OpenUrlOnBus, OpensEachAllowedPageOnceAndNothingElse) {
  if (testing::private_bus_kind() != "browser") GTEST_SKIP() << "runs on a private bus only";
  const fs::path record = install_recording_handler();
  CommandHarness harness(links_commands());

  const std::vector<std::string> refused = {
      "https://korvane.app/download/", "https://korvane.app", "https://KORVANE.app/", "https://korvane.app/?x=1",
      "http://korvane.app/", "https://korvane.app/documentacao#x", "https://example.com/"};
  for (const auto& url : refused)
    EXPECT_EQ(harness.call("korvane_open_url", {{"url", url}}).error(), "invalid_url: endereço fora da lista permitida") << url;

  std::string expected;
  for (const std::string url : {"https://korvane.app/", "https://korvane.app/download", "https://korvane.app/documentacao"}) {
    auto answer = harness.call("korvane_open_url", {{"url", url}});
    ASSERT_TRUE(answer.ok()) << answer.data;
    EXPECT_EQ(answer.json(), nullptr);
    expected += "1\n" + url + "\n";
    EXPECT_TRUE(testing::eventually([&] { return testing::read_file_text(record) == expected; }))
        << "recorded:\n" << testing::read_file_text(record);
  }
}

TEST(OpenUrlOnBus, ReportsADesktopWithoutBrowser) {
  if (testing::private_bus_kind() != "no-browser") GTEST_SKIP() << "runs on a private bus only";
  CommandHarness harness(links_commands());
  EXPECT_EQ(harness.call("korvane_open_url", {{"url", "https://korvane.app/"}}).error(),
            "open_failed: não foi possível abrir o navegador");
}

TEST(OpenUrl, OpensThroughTheDesktopHandler) {
  testing::run_on_private_bus(testing::BusServices::None, "browser", "OpenUrlOnBus.OpensEachAllowedPageOnceAndNothingElse");
}

TEST(OpenUrl, ReportsWhenNoHandlerExists) {
  testing::run_on_private_bus(testing::BusServices::None, "no-browser", "OpenUrlOnBus.ReportsADesktopWithoutBrowser");
}

}  // namespace
}  // namespace korvane
