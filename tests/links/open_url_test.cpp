// Opening the product's pages: each allowed address goes to the desktop's https handler as its
// only argument; anything else is refused and nothing is opened; the handler's program is never
// one found through the project. The handler is a fake desktop entry in the isolated XDG folders
// of a private bus run, which records its arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "commands/all_commands.h"
#include "platform/absolute_search_path.h"
#include "support/command_harness.h"
#include "support/eventually.h"
#include "support/private_session_bus.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;

fs::path xdg(const char* name) { return std::getenv(name); }

// Writes a program that appends one line per call to `record`: the argument count, then each
// argument on a line of its own.
void write_recorder(const fs::path& program, const fs::path& record) {
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '" << record.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
}

// Makes a desktop entry whose command line is `exec` and the address the handler of http and
// https.
void install_browser_entry(const std::string& exec) {
  fs::create_directories(xdg("XDG_DATA_HOME") / "applications");
  std::ofstream(xdg("XDG_DATA_HOME") / "applications" / "korvane-test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << exec
      << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n";
  fs::create_directories(xdg("XDG_CONFIG_HOME"));
  std::ofstream(xdg("XDG_CONFIG_HOME") / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=korvane-test-browser.desktop\n"
         "x-scheme-handler/http=korvane-test-browser.desktop\n";
}

// A handler for https that records what it is given; answers the record's path.
fs::path install_recording_handler() {
  const fs::path record = xdg("HOME") / "opened.txt";
  const fs::path script = xdg("HOME") / "record-open.sh";
  write_recorder(script, record);
  install_browser_entry(script.string());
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

// Korvane started from inside a project with a PATH whose empty or relative entries lead into
// it: the browser's desktop entry names its program by name, and after start-up it is the one
// along the absolute folders that runs, never the project's.
TEST(OpenUrlOnBus, NeverRunsABrowserFoundThroughTheProject) {
  if (testing::private_bus_kind() != "project-browser") GTEST_SKIP() << "runs on a private bus only";
  const fs::path home = xdg("HOME");
  const fs::path record = home / "opened.txt";
  const fs::path real_bin = home / "real-bin";
  const fs::path project_ran = home / "project-browser-ran";
  write_recorder(real_bin / "webbrowser", record);
  install_browser_entry("webbrowser");
  CommandHarness harness(links_commands());

  struct Case {
    const char* title;
    std::string entry;            // the entry before the absolute ones in the PATH Korvane gets
    const char* project_program;  // the project's `webbrowser` that entry would find
  } cases[] = {
      {"a relative entry", "bin", "bin/webbrowser"},
      {"an empty entry", "", "webbrowser"},
  };
  std::string expected;
  for (const auto& c : cases) {
    const fs::path project = home / c.title;
    fs::create_directories((project / c.project_program).parent_path());
    std::ofstream(project / c.project_program) << "#!/bin/sh\necho ran > '" << project_ran.string() << "'\n";
    fs::permissions(project / c.project_program, fs::perms::owner_all);
    fs::current_path(project);
    ::setenv("PATH", (c.entry + ":" + real_bin.string() + ":/usr/bin:/bin").c_str(), 1);
    EXPECT_TRUE(keep_absolute_search_path().has_value()) << c.title;

    auto answer = harness.call("korvane_open_url", {{"url", "https://korvane.app/"}});
    ASSERT_TRUE(answer.ok()) << c.title << ": " << answer.data;
    expected += "1\nhttps://korvane.app/\n";
    EXPECT_TRUE(testing::eventually([&] { return testing::read_file_text(record) == expected; }))
        << c.title << ", recorded:\n" << testing::read_file_text(record);
    EXPECT_FALSE(fs::exists(project_ran)) << c.title << ": the project's browser ran";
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

TEST(OpenUrl, NeverRunsABrowserFoundThroughTheProject) {
  testing::run_on_private_bus(testing::BusServices::None, "project-browser", "OpenUrlOnBus.NeverRunsABrowserFoundThroughTheProject");
}

TEST(OpenUrl, ReportsWhenNoHandlerExists) {
  testing::run_on_private_bus(testing::BusServices::None, "no-browser", "OpenUrlOnBus.ReportsADesktopWithoutBrowser");
}

}  // namespace
}  // namespace korvane
