// Korvane as `make install` leaves it, seen from outside. scripts/tests.d/install installs into
// temporary folders and runs these with KORVANE_INSTALLED_PREFIX (an installation under a given
// prefix), KORVANE_RELEASE_BUILD (a Release build made as another version, for the update) and
// KORVANE_INSTALLED_HOME (one under a home's default prefix); the window and update tests run
// there under Xvfb. They are skipped elsewhere.
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/configuration.h"
#include "log/app_log.h"
#include "platform/process_identity.h"
#include "support/eventually.h"
#include "support/fake_https_server.h"
#include "support/program_process.h"
#include "support/temp_env.h"
#include "support/testhost_client.h"
#include "updater/updater_fixture.h"
#include "util/sha256.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ProgramProcess;
using testing::TestHostClient;
using namespace std::chrono_literals;

const fs::path kBuild = KORVANE_BUILD_DIR;
const fs::path kSource = KORVANE_SOURCE_DIR;

std::optional<fs::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

std::string machine() {
  struct utsname name{};
  ::uname(&name);
  return name.machine;
}

// A key's value in a desktop entry's main group.
std::string entry_value(const fs::path& entry, const std::string& key) {
  std::ifstream in(entry);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

std::string command_output(const std::string& command) {
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string text;
  char buffer[4096];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr) text += buffer;
  return text;
}

// The line of the window system's tree that names a window titled `title`: its id, title and class.
std::string window_line(const std::string& title) {
  std::istringstream tree(command_output("LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null"));
  std::string line;
  while (std::getline(tree, line))
    if (line.find("\"" + title + "\"") != std::string::npos) return line;
  return "";
}

TEST(InstalledKorvane, OpensAFolderFromItsCommandLineInAWindowOfItsEntryWithItsIcon) {
  const auto prefix = env_path("KORVANE_INSTALLED_PREFIX");
  if (!prefix || std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/install";
  testing::TempEnv env;
  env.set("KORVANE_CORE_LOG", (env.root() / "core-received.log").string());
  env.set("KORVANE_CORE_SCENARIO", std::nullopt);
  env.set("KORVANE_HARNESS_ROOT", (env.root() / "harness").string());
  env.set("KORVANE_GUI_DETACHED", std::nullopt);
  // The desktop finds the installed icon theme through the prefix's data folder.
  env.set("XDG_DATA_DIRS", (*prefix / "share").string() + ":/usr/local/share:/usr/share");
  fs::create_directories(env.root() / "projeto com espaço");
  const fs::path project = fs::canonical(env.root() / "projeto com espaço");
  const fs::path entry = *prefix / "share/applications/com.korvane.app.desktop";
  const std::string window_class = entry_value(entry, "StartupWMClass");
  ASSERT_FALSE(window_class.empty()) << entry;

  ProgramProcess running(*prefix / "bin/korvane", {project.string()});
  ASSERT_TRUE(running.started());
  const fs::path log = app_log_path(env.data_dir());
  ASSERT_TRUE(testing::eventually(
      [&] { return testing::read_file_text(log).find("[ui] interface iniciada na janela main") != std::string::npos; }, 120s))
      << running.err() << testing::read_file_text(log);
  const std::string title = project.string() + " — Korvane";
  ASSERT_TRUE(testing::eventually([&] { return !window_line(title).empty(); })) << command_output("xwininfo -root -tree");

  const std::string line = window_line(title);
  EXPECT_NE(line.find("(\"" + window_class + "\" \"" + window_class + "\")"), std::string::npos) << line;
  std::smatch id;
  ASSERT_TRUE(std::regex_search(line, id, std::regex(R"(0x[0-9a-f]+)"))) << line;
  // The installed icon's fill (#2f6be0, opaque) is among the window icon's pixels; the built-in
  // badge has none of it.
  const std::string icon = command_output("xprop -id " + id.str() + " -f _NET_WM_ICON 32c _NET_WM_ICON");
  EXPECT_NE(icon.find(std::to_string(0xff2f6be0u)), std::string::npos) << icon.substr(0, 200);

  running.signal(SIGTERM);
  EXPECT_EQ(running.wait_exit(), 0) << running.err();
}

// The installed program started as a desktop launch on a project of its own, with the
// environment of the window test.
ProgramProcess start_installed(const fs::path& prefix, testing::TempEnv& env) {
  env.set("KORVANE_CORE_SCENARIO", std::nullopt);
  env.set("KORVANE_HARNESS_ROOT", (env.root() / "harness").string());
  env.set("KORVANE_GUI_DETACHED", std::nullopt);
  fs::create_directories(env.root() / "projeto");
  return ProgramProcess(prefix / "bin/korvane", {(env.root() / "projeto").string()});
}

// Waits until the application log holds `line` after its first `from` bytes.
bool logged_after(const testing::TempEnv& env, std::size_t from, const std::string& line) {
  const fs::path log = app_log_path(env.data_dir());
  return testing::eventually([&] {
    const std::string text = testing::read_file_text(log);
    return text.size() > from && text.find(line, from) != std::string::npos;
  }, 120s);
}

// Every name under `folder` with its type, mode and, for a file, its content's digest.
std::map<std::string, std::string> tree_digest(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat st{};
    ::lstat(entry.path().c_str(), &st);
    const std::string digest = S_ISREG(st.st_mode) ? sha256_hex(testing::read_file_text(entry.path())) : "";
    tree[fs::relative(entry.path(), folder).string()] = std::to_string(st.st_mode) + ":" + digest;
  }
  return tree;
}

// Points the test host this test starts at the scripted update server, its signing key and the
// installation `folder`.
void update_through_server(testing::TempEnv& env, const testing::FakeHttpsServer& server,
                           const testing::MinisignKeys& keys, const fs::path& folder) {
  env.set("KORVANE_TESTHOST_PORT", std::nullopt);
  env.set("KORVANE_CORE_SCENARIO", std::nullopt);
  env.set("KORVANE_UPDATE_BASE", server.origin() + "/harness");
  env.set("KORVANE_TEST_UPDATE_KEY", keys.key_line);
  env.set("KORVANE_TEST_CA_FILE", server.ca_file());
  env.set("KORVANE_TEST_INSTALL_DIR", folder.string());
}

// The test host of this build, pointed at the installation and the scripted server: checks for
// an update (which must be found) and asks to install it; answers the installation's answer.
std::optional<httplib::Result> check_and_install() {
  ProgramProcess host(kBuild / "korvane-testhost", {});
  const auto ready = host.wait_out_line("KORVANE_TESTHOST_READY");
  EXPECT_TRUE(ready) << host.err();
  if (!ready) return std::nullopt;
  TestHostClient served(*ready);
  if (!served.client) return std::nullopt;
  auto checked = served.call("update_check", json::object());
  EXPECT_TRUE(checked);
  if (checked) EXPECT_EQ(json::parse(checked->body)["available"], true) << checked->body;
  auto installed = served.call("update_install", json::object());
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait_exit(), 0) << host.err();
  return installed;
}

// Writes an executable script.
void write_program(const fs::path& file, const std::string& text) {
  std::ofstream(file) << text;
  fs::permissions(file, fs::perms(0755));
}

// Packs `packed` (a korvane, a korvane-core and whatever else is there) with a
// korvane-install.json naming `version`, signs it as that release for this machine and offers it
// to `installed_version` on the server. Packed and signed here: `package` reads the version from
// a built program, which a script is not.
void offer_packed_release(const testing::TempEnv& env, testing::FakeHttpsServer& server, const testing::MinisignKeys& keys,
                          const fs::path& packed, const std::string& installed_version,
                          const std::string& version = "9.9.9") {
  std::ofstream(packed / "korvane-install.json") << json{{"version", version}}.dump();
  const std::string name = "korvane-" + version + "-linux-" + machine() + ".tar.gz";
  const fs::path package = env.root() / name;
  ProgramProcess tar("/usr/bin/tar", {"-czf", package.string(), "-C", packed.string(), "."});
  ASSERT_EQ(tar.wait_exit(), 0) << tar.err();
  const json latest{{"version", version},
                    {"url", server.origin() + "/files/" + name},
                    {"signature", testing::minisign_sign(package, keys, testing::release_comment(version))}};
  const std::string updates = "/harness/linux/" + machine() + "/";
  server.route({{{"path", "/files/" + name}, {"bodyFile", package.string()}},
                {{"path", updates + installed_version}, {"contentType", "application/json"}, {"body", latest.dump()}}});
}

// An X server that takes connections and never answers them, as a window system that hangs a
// program at its start: Xvfb, stopped once it serves.
class SilentDisplay {
 public:
  SilentDisplay() : server_("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp"}) {
    const auto number = server_.wait_out_line("");
    if (!number) return;
    name_ = ":" + *number;
    server_.signal(SIGSTOP);
  }
  ~SilentDisplay() { server_.signal(SIGCONT); }
  // Lets it answer again.
  void wake() const { server_.signal(SIGCONT); }
  const std::string& name() const { return name_; }

 private:
  ProgramProcess server_;
  std::string name_;
};

// The release's programs as a 9.9.9 whose window hangs at its real start: its `korvane` runs the
// release's program on `display`, except for the self-check.
void pack_hanging_release(const fs::path& release, const fs::path& packed, const SilentDisplay& display) {
  fs::create_directories(packed);
  fs::copy_file(release / "korvane-core", packed / "korvane-core");
  fs::copy_file(release / "korvane", packed / "korvane-real");
  write_program(packed / "korvane", "#!/bin/sh\n"
                                    "[ -n \"$KORVANE_SELF_CHECK\" ] || export DISPLAY=" + display.name() + "\n"
                                    "exec \"$(dirname \"$(readlink -f \"$0\")\")/korvane-real\" \"$@\"\n");
}

// The starts of the unconfirmed update's new version recorded beside `folder`.
json recorded_starts(const fs::path& folder) {
  const json record = json::parse(testing::read_file_text(folder.parent_path() / ".korvane.previous.json"), nullptr, false);
  return record.is_object() && record.contains("starts") ? record["starts"] : json::array();
}

// Waits for the test host `host` to serve, checks for an update (which must be found) and asks
// to install it.
void ask_to_install(ProgramProcess& host) {
  const auto ready = host.wait_out_line("KORVANE_TESTHOST_READY");
  ASSERT_TRUE(ready) << host.err();
  TestHostClient served(*ready);
  ASSERT_TRUE(served.client);
  auto checked = served.call("update_check", json::object());
  ASSERT_TRUE(checked);
  ASSERT_EQ(json::parse(checked->body)["available"], true) << checked->body;
  served.call("update_install", json::object());
}

// A signed 9.9.9 whose program needs a library this machine lacks (as a release built on a newer
// system does) is refused before it replaces anything: the installation stays as it was, with
// nothing beside it.
TEST(InstalledKorvane, RefusesAReleaseWhoseProgramCannotStartOnThisMachine) {
  const auto prefix = env_path("KORVANE_INSTALLED_PREFIX");
  const auto release = env_path("KORVANE_RELEASE_BUILD");
  if (!prefix || !release) GTEST_SKIP() << "runs from scripts/tests.d/install";
  testing::TempEnv env;
  testing::FakeHttpsServer server;
  ASSERT_TRUE(server.ready());
  const testing::MinisignKeys keys = testing::make_minisign_keys(env.root(), "release");
  const fs::path folder = *prefix / "lib/korvane";

  // The release's programs, the main one made to need a library no machine has.
  const fs::path binaries = env.root() / "binaries";
  fs::create_directories(binaries);
  for (const char* name : {"korvane", "korvane-core", "korvane-version"}) fs::copy_file(*release / name, binaries / name);
  ProgramProcess patch("/usr/bin/patchelf", {"--add-needed", "libkorvane-missing.so.1", (binaries / "korvane").string()});
  ASSERT_EQ(patch.wait_exit(120s), 0) << patch.err();

  env.set("VERSION", "9.9.9");
  env.set("MINISIGN_KEY", keys.secret.string());
  env.set("BASE_URL", server.origin() + "/files/");
  const fs::path out = env.root() / "release";
  ProgramProcess packaging(kSource / "packaging/linux/package", {binaries.string(), out.string()});
  ASSERT_EQ(packaging.wait_exit(120s), 0) << packaging.out() << packaging.err();
  const std::string name = "korvane-9.9.9-linux-" + machine() + ".tar.gz";
  const std::string updates = "/harness/linux/" + machine() + "/";
  server.route({{{"path", "/files/" + name}, {"bodyFile", (out / name).string()}},
                {{"path", updates + app_configuration().version},
                 {"contentType", "application/json"},
                 {"body", testing::read_file_text(out / "latest.json")}}});
  update_through_server(env, server, keys, folder);

  const auto before = tree_digest(folder);
  const auto beside = testing::names_in(folder.parent_path());
  const auto installed = check_and_install();
  ASSERT_TRUE(installed && *installed);
  EXPECT_EQ((*installed)->status, 400) << (*installed)->body;
  const std::string error = json::parse((*installed)->body).get<std::string>();
  EXPECT_EQ(error.rfind("atualização 9.9.9 recusada: a nova versão não inicia neste sistema: ", 0), 0u) << error;
  EXPECT_NE(error.find("libkorvane-missing.so.1"), std::string::npos) << error;
  EXPECT_EQ(tree_digest(folder), before) << "same version, same files";
  EXPECT_EQ(testing::names_in(folder.parent_path()), beside) << "no previous version, no leftovers";
  EXPECT_FALSE(fs::exists(fs::symlink_status(*prefix / "lib/.korvane.previous")));
}

// What an update of the installation to a scripted 9.9.9 starts from: the installation, the
// Release build made as 9.9.9 and the scripted update server with its key. `runs` is false
// outside scripts/tests.d/install under Xvfb.
struct UpdateScene {
  std::optional<fs::path> prefix = env_path("KORVANE_INSTALLED_PREFIX");
  std::optional<fs::path> release = env_path("KORVANE_RELEASE_BUILD");
  bool runs = prefix && release && std::getenv("DISPLAY") != nullptr;
  testing::TempEnv env;
  testing::FakeHttpsServer server;
  testing::MinisignKeys keys = testing::make_minisign_keys(env.root(), "release");
  fs::path folder = prefix ? *prefix / "lib/korvane" : fs::path();
  std::string installed_version = app_configuration().version;
  fs::path log = app_log_path(env.data_dir());

  // Each scene offers 9.9.9 afresh: an earlier test's undoing of it is forgotten.
  UpdateScene() {
    if (prefix) fs::remove(*prefix / "lib/.korvane.undone.json");
  }

  // A folder for the new version's programs, holding the release's core.
  fs::path packed_with_core() {
    const fs::path packed = env.root() / "packed";
    fs::create_directories(packed);
    fs::copy_file(*release / "korvane-core", packed / "korvane-core");
    return packed;
  }
  // Offers `packed` as the signed 9.9.9 and points the test hosts started from now on at the
  // server and the installation, as desktop launches.
  void offer(const fs::path& packed) {
    offer_packed_release(env, server, keys, packed, installed_version);
    update_through_server(env, server, keys, folder);
    env.set("KORVANE_HARNESS_ROOT", (env.root() / "harness").string());
    env.set("KORVANE_GUI_DETACHED", std::nullopt);
  }
  // Offers the release as a 9.9.9 whose window hangs at its real start on `silent`, and has the
  // test hosts restart into the installation as the desktop program does.
  void offer_hanging_release(const SilentDisplay& silent) {
    pack_hanging_release(*release, env.root() / "packed", silent);
    offer(env.root() / "packed");
    env.set("KORVANE_TEST_RESTART_INSTALLED", "1");
  }
  // The log holds `line` after its first `from` bytes; the failure shows `running`'s errors.
  void expect_logged(std::size_t from, const std::string& line, const ProgramProcess& running) {
    EXPECT_TRUE(logged_after(env, from, line)) << line << "\n" << running.err() << testing::read_file_text(log);
  }
  // The earlier version is back in the installation and runs in `running`'s process, with
  // nothing of the update left beside it.
  void expect_earlier_version_running(const ProgramProcess& running) {
    EXPECT_EQ(json::parse(testing::read_file_text(folder / "korvane-install.json"))["version"], installed_version);
    EXPECT_FALSE(fs::exists(fs::symlink_status(*prefix / "lib/.korvane.previous")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(*prefix / "lib/.korvane.previous.json")));
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(running.pid()) + "/exe"), fs::canonical(folder / "korvane"));
  }
};

// A signed 9.9.9 whose program passes the self-check (it names 9.9.9) but dies at its real start,
// as one whose window cannot start on this machine does: the test host, restarting as the
// desktop program does, waits for the new version's word, puts the version it replaced back when
// the new one ends without it, and becomes that version, which runs.
TEST(InstalledKorvane, UpdatesToAReleaseThatDiesAtItsRealStartAndRunsTheEarlierVersionAgain) {
  UpdateScene scene;
  if (!scene.runs) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/install";
  ASSERT_TRUE(scene.server.ready());
  ASSERT_NE(scene.installed_version, "9.9.9");
  // A program that answers the self-check as 9.9.9 and otherwise dies as a crash in the window
  // system's start does.
  const fs::path packed = scene.packed_with_core();
  write_program(packed / "korvane",
                "#!/bin/sh\n"
                "if [ -n \"$KORVANE_SELF_CHECK\" ]; then echo 'korvane 9.9.9'; exit 0; fi\n"
                "kill -SEGV $$\n");
  scene.offer(packed);
  if (HasFatalFailure()) return;
  scene.env.set("KORVANE_TEST_RESTART_INSTALLED", "1");

  ProgramProcess host(kBuild / "korvane-testhost", {});
  ask_to_install(host);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(logged_after(scene.env, 0, "[updater] a versão 9.9.9 não iniciou; voltando à versão anterior"))
      << host.err() << testing::read_file_text(scene.log);
  const std::size_t restored = testing::read_file_text(scene.log).size();
  scene.expect_logged(restored, "[ui] interface iniciada na janela main", host);
  scene.expect_logged(0, "[updater] a versão 9.9.9 terminou antes de mostrar a janela (signal: 11", host);
  scene.expect_earlier_version_running(host);
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait_exit(), 0) << host.err();
}

// A signed 9.9.9 that passes its self-check and then hangs at its real start (its window system
// never answers): the test host, restarting as the desktop program does, waits for its word
// only up to the limit, ends it and puts the earlier version back, which runs.
TEST(InstalledKorvane, UpdatesToAReleaseThatHangsAtItsRealStartAndRunsTheEarlierVersionAgain) {
  UpdateScene scene;
  if (!scene.runs) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/install";
  ASSERT_TRUE(scene.server.ready());
  SilentDisplay silent;
  ASSERT_FALSE(silent.name().empty());
  scene.offer_hanging_release(silent);
  if (HasFatalFailure()) return;
  scene.env.set("KORVANE_TEST_START_CONFIRMATION_MS", "5000");

  ProgramProcess host(kBuild / "korvane-testhost", {});
  ask_to_install(host);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(logged_after(scene.env, 0, "[updater] versão anterior " + scene.installed_version + " restaurada em "))
      << host.err() << testing::read_file_text(scene.log);
  const std::size_t restored = testing::read_file_text(scene.log).size();
  scene.expect_logged(0, "[updater] a versão 9.9.9 não mostrou a janela em 5 s e foi encerrada (signal: 9", host);
  scene.expect_logged(restored, "[ui] interface iniciada na janela main", host);
  scene.expect_earlier_version_running(host);
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait_exit(), 0) << host.err();
}

// Offers the release that hangs at its start, has a test host install it, and kills that
// installer once the hanging version has recorded its start; `hung` is that start's process.
void install_hanging_release_and_kill_installer(UpdateScene& scene, const SilentDisplay& silent, pid_t& hung) {
  scene.offer_hanging_release(silent);
  if (::testing::Test::HasFatalFailure()) return;
  ProgramProcess installer(kBuild / "korvane-testhost", {});
  ask_to_install(installer);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(testing::eventually([&] { return recorded_starts(scene.folder).size() == 1; }, 120s))
      << installer.err() << testing::read_file_text(scene.log);
  installer.signal(SIGKILL);
  installer.wait_exit();
  hung = static_cast<pid_t>(recorded_starts(scene.folder)[0]["pid"].get<std::int64_t>());
}

// The same hanging 9.9.9, whose installing process is killed while it waits (and the hung start
// ends with the session): the next start of the installation finds that start ended without
// its word, puts the earlier version back before anything else, and runs it.
TEST(InstalledKorvane, UpdatesToAReleaseThatHangsWhileItsInstallerIsKilledAndTheNextStartRunsTheEarlierVersion) {
  UpdateScene scene;
  if (!scene.runs) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/install";
  ASSERT_TRUE(scene.server.ready());
  SilentDisplay silent;
  ASSERT_FALSE(silent.name().empty());
  pid_t hung = 0;
  install_hanging_release_and_kill_installer(scene, silent, hung);
  if (HasFatalFailure()) return;
  ASSERT_EQ(::kill(-hung, SIGKILL), 0) << "the hung start runs on in a group of its own";
  ASSERT_EQ(json::parse(testing::read_file_text(scene.folder / "korvane-install.json"))["version"], "9.9.9");

  const std::size_t before = testing::read_file_text(scene.log).size();
  ProgramProcess next = start_installed(*scene.prefix, scene.env);
  ASSERT_TRUE(next.started());
  ASSERT_TRUE(logged_after(scene.env, before, "[updater] versão anterior " + scene.installed_version + " restaurada em "))
      << next.err() << testing::read_file_text(scene.log);
  scene.expect_logged(before, "[updater] um início anterior da versão 9.9.9 terminou sem mostrar a janela", next);
  // The earlier version starts with the environment the hanging one was given.
  silent.wake();
  scene.expect_logged(before, "[ui] interface iniciada na janela main", next);
  scene.expect_earlier_version_running(next);
  next.signal(SIGTERM);
  EXPECT_EQ(next.wait_exit(), 0) << next.err();
}

// The same hanging 9.9.9, whose installing process is killed while it waits, and whose hung start
// runs on, holding the single-instance place without ever answering: the next start of the
// installation waits until that start has had the minute its installer would have given it, ends
// it, puts the earlier version back and runs it, with the notice.
TEST(InstalledKorvane, UpdatesToAReleaseThatHangsWhileItsInstallerIsKilledAndTheNextStartEndsTheHungStart) {
  UpdateScene scene;
  if (!scene.runs) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/install";
  ASSERT_TRUE(scene.server.ready());
  SilentDisplay silent;
  ASSERT_FALSE(silent.name().empty());
  pid_t hung = 0;
  install_hanging_release_and_kill_installer(scene, silent, hung);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(running_process(hung)) << "the hung start runs on";

  const std::size_t before = testing::read_file_text(scene.log).size();
  ProgramProcess next = start_installed(*scene.prefix, scene.env);
  ASSERT_TRUE(next.started());
  ASSERT_TRUE(logged_after(scene.env, before, "[updater] versão anterior " + scene.installed_version + " restaurada em "))
      << next.err() << testing::read_file_text(scene.log);
  scene.expect_logged(before,
                      "[updater] um início anterior da versão 9.9.9 (processo " + std::to_string(hung) +
                          ") não responde e não mostrou a janela; encerrando-o",
                      next);
  EXPECT_TRUE(testing::eventually([&] { return !running_process(hung); })) << "the hung start has ended";
  EXPECT_EQ(next.err().find("não respondeu"), std::string::npos) << next.err();
  silent.wake();
  scene.expect_logged(before, "[ui] interface iniciada na janela main", next);
  scene.expect_earlier_version_running(next);
  next.signal(SIGTERM);
  EXPECT_EQ(next.wait_exit(), 0) << next.err();
}

// An update killed after writing its record and before exchanging the folders (as a power cut
// there leaves it): the installation still holds its version, the kept folder and its record name
// 9.9.9. The next check clears them, saying so, and the next update installs: a 9.9.9 that dies at
// its start, which is undone as ever.
TEST(InstalledKorvane, UpdatesToAReleaseAfterAnUpdateKilledBeforeItsExchangeLeftItsRecord) {
  UpdateScene scene;
  if (!scene.runs) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/install";
  ASSERT_TRUE(scene.server.ready());
  const fs::path packed = scene.packed_with_core();
  write_program(packed / "korvane",
                "#!/bin/sh\n"
                "if [ -n \"$KORVANE_SELF_CHECK\" ]; then echo 'korvane 9.9.9'; exit 0; fi\n"
                "kill -SEGV $$\n");
  scene.offer(packed);
  if (HasFatalFailure()) return;
  scene.env.set("KORVANE_TEST_RESTART_INSTALLED", "1");
  const fs::path lib = *scene.prefix / "lib";
  fs::copy(packed, lib / ".korvane.previous", fs::copy_options::recursive);
  std::ofstream(lib / ".korvane.previous.json") << json{{"installedBy", scene.installed_version}, {"installed", "9.9.9"}}.dump();
  std::ofstream(lib / ".korvane.update-lock").close();

  ProgramProcess host(kBuild / "korvane-testhost", {});
  ask_to_install(host);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(testing::eventually([&] { return host.err().find("não chegou a trocar a pasta") != std::string::npos; }))
      << host.err();
  ASSERT_TRUE(logged_after(scene.env, 0, "[updater] a versão 9.9.9 não iniciou; voltando à versão anterior"))
      << host.err() << testing::read_file_text(scene.log);
  const std::size_t restored = testing::read_file_text(scene.log).size();
  scene.expect_logged(restored, "[ui] interface iniciada na janela main", host);
  scene.expect_earlier_version_running(host);
  EXPECT_EQ(host.err().find("ainda não confirmou"), std::string::npos) << host.err();
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait_exit(), 0) << host.err();
}

// Two processes of one installation, both of which found the update: one installs it and waits
// for its word; the other's install is refused while that update is under way, and its checks
// no longer offer the installed version. The new version then crashes at its start: the earlier
// version is back, installed and running, and nothing said otherwise.
TEST(InstalledKorvane, UpdatesToAReleaseThatCrashesWhileAnotherProcessTriesToUpdateAndRunsTheEarlierVersion) {
  UpdateScene scene;
  if (!scene.runs) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/install";
  ASSERT_TRUE(scene.server.ready());
  const fs::path started = scene.env.root() / "started";
  const fs::path crash = scene.env.root() / "crash";
  // A 9.9.9 that starts, then dies at its start once the test says so.
  const fs::path packed = scene.packed_with_core();
  write_program(packed / "korvane", "#!/bin/sh\n"
                                    "if [ -n \"$KORVANE_SELF_CHECK\" ]; then echo 'korvane 9.9.9'; exit 0; fi\n"
                                    ": >'" + started.string() + "'\n"
                                    "i=0\n"
                                    "while [ ! -e '" + crash.string() + "' ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done\n"
                                    "kill -SEGV $$\n");
  scene.offer(packed);
  if (HasFatalFailure()) return;

  // The other process: an instance of its own, which has found the update.
  const fs::path other_root = scene.env.root() / "other";
  fs::create_directories(other_root / "run");
  fs::permissions(other_root / "run", fs::perms(0700));
  scene.env.set("XDG_RUNTIME_DIR", (other_root / "run").string());
  scene.env.set("KORVANE_DATA_DIR", (other_root / "data").string());
  ProgramProcess other(kBuild / "korvane-testhost", {});
  const auto other_ready = other.wait_out_line("KORVANE_TESTHOST_READY");
  ASSERT_TRUE(other_ready) << other.err();
  TestHostClient other_served(*other_ready);
  ASSERT_TRUE(other_served.client);
  auto found = other_served.call("update_check", json::object());
  ASSERT_TRUE(found);
  ASSERT_EQ(json::parse(found->body)["available"], true) << found->body;

  scene.env.set("XDG_RUNTIME_DIR", scene.env.runtime_dir().string());
  scene.env.set("KORVANE_DATA_DIR", scene.env.data_dir().string());
  scene.env.set("KORVANE_TEST_RESTART_INSTALLED", "1");
  ProgramProcess installer(kBuild / "korvane-testhost", {});
  ask_to_install(installer);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(testing::eventually([&] { return fs::exists(started); }, 120s)) << installer.err();

  auto refused = other_served.call("update_install", json::object());
  ASSERT_TRUE(refused);
  EXPECT_EQ(json::parse(refused->body), "atualização 9.9.9 recusada: outra atualização desta instalação já está em andamento");
  auto checked = other_served.call("update_check", json::object());
  ASSERT_TRUE(checked);
  EXPECT_EQ(json::parse(checked->body)["available"], false) << "the installed version is not offered: " << checked->body;
  const std::string other_version = "este Korvane é a versão " + scene.installed_version + ", mas " +
                                    scene.folder.string() + " já tem a versão 9.9.9; abra o Korvane de novo para atualizar";
  EXPECT_EQ(json::parse(checked->body)["reason"], other_version);
  auto nothing = other_served.call("update_install", json::object());
  ASSERT_TRUE(nothing);
  EXPECT_EQ(json::parse(nothing->body), other_version);

  std::ofstream(crash).close();
  ASSERT_TRUE(logged_after(scene.env, 0, "[updater] versão anterior " + scene.installed_version + " restaurada em "))
      << installer.err() << testing::read_file_text(scene.log);
  const std::size_t restored = testing::read_file_text(scene.log).size();
  scene.expect_logged(0, "[updater] a versão 9.9.9 terminou antes de mostrar a janela (signal: 11", installer);
  scene.expect_logged(restored, "[ui] interface iniciada na janela main", installer);
  scene.expect_earlier_version_running(installer);
  EXPECT_EQ(testing::read_file_text(scene.log).find("não foi possível restaurar"), std::string::npos);
  other.signal(SIGTERM);
  EXPECT_EQ(other.wait_exit(), 0) << other.err();
  installer.signal(SIGTERM);
  EXPECT_EQ(installer.wait_exit(), 0) << installer.err();
}

// A Release build made as 9.9.9 (KORVANE_RELEASE_BUILD) is packaged and signed, and the
// installation of this build's version takes it through the test host's updater: the programs
// inside then report 9.9.9, ask for 9.9.9's updates, confirm themselves when they start, and put
// the version they replaced back when they cannot.
TEST(InstalledKorvane, UpdatesToAReleaseOfAnotherVersionThatRunsAsThatVersion) {
  const auto prefix = env_path("KORVANE_INSTALLED_PREFIX");
  const auto release = env_path("KORVANE_RELEASE_BUILD");
  if (!prefix || !release || std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/install";
  testing::TempEnv env;
  testing::FakeHttpsServer server;
  ASSERT_TRUE(server.ready());
  const testing::MinisignKeys keys = testing::make_minisign_keys(env.root(), "release");
  const fs::path folder = *prefix / "lib/korvane";
  const fs::path previous = *prefix / "lib/.korvane.previous";
  const fs::path out = env.root() / "release";
  // The installation was made from this test's own build.
  const std::string installed_version = app_configuration().version;
  ASSERT_NE(installed_version, "9.9.9");

  env.set("VERSION", "9.9.9");
  env.set("MINISIGN_KEY", keys.secret.string());
  env.set("BASE_URL", server.origin() + "/files/");
  ProgramProcess packaging(kSource / "packaging/linux/package", {release->string(), out.string()});
  ASSERT_EQ(packaging.wait_exit(120s), 0) << packaging.out() << packaging.err();
  const std::string name = "korvane-9.9.9-linux-" + machine() + ".tar.gz";
  const json latest = json::parse(testing::read_file_text(out / "latest.json"));
  EXPECT_EQ(latest["version"], "9.9.9");
  EXPECT_EQ(latest["url"], server.origin() + "/files/" + name);
  EXPECT_EQ(latest["signature"], testing::read_file_text(out / (name + ".minisig")));
  EXPECT_NE(latest["signature"].get<std::string>().find("trusted comment: korvane 9.9.9 linux " + machine() + "\n"),
            std::string::npos);
  const std::string updates = "/harness/linux/" + machine() + "/";
  server.route({{{"path", "/files/" + name}, {"bodyFile", (out / name).string()}},
                {{"path", updates + installed_version}, {"contentType", "application/json"}, {"body", latest.dump()}},
                {{"path", updates + "9.9.9"}, {"status", 204}}});

  update_through_server(env, server, keys, folder);
  // This build's test host updates the installation; it ends instead of restarting.
  const auto update_installation = [&] {
    ProgramProcess host(kBuild / "korvane-testhost", {});
    ask_to_install(host);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(host.wait_out_line("KORVANE_TESTHOST_RESTART")) << host.err();
    EXPECT_EQ(host.wait_exit(), 0) << host.err();
  };
  const auto installation_version = [&] {
    return json::parse(testing::read_file_text(folder / "korvane-install.json"))["version"];
  };
  const fs::path log = app_log_path(env.data_dir());
  fs::remove(*prefix / "lib/.korvane.undone.json");

  // A 9.9.9 that cannot start (its core is missing) puts the version it replaced back, which starts.
  update_installation();
  ASSERT_EQ(installation_version(), "9.9.9");
  fs::remove(folder / "korvane-core");
  {
    ProgramProcess broken = start_installed(*prefix, env);
    ASSERT_TRUE(broken.started());
    ASSERT_TRUE(logged_after(env, 0, "[updater] a versão 9.9.9 não iniciou; voltando à versão anterior"))
        << broken.err() << testing::read_file_text(log);
    const std::size_t restored = testing::read_file_text(log).size();
    ASSERT_TRUE(logged_after(env, restored, "[ui] interface iniciada na janela main"))
        << broken.err() << testing::read_file_text(log);
    EXPECT_EQ(installation_version(), installed_version);
    EXPECT_TRUE(fs::is_regular_file(folder / "korvane-core"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(previous)));
    broken.signal(SIGTERM);
    EXPECT_EQ(broken.wait_exit(), 0) << broken.err();
  }

  // A fixed 9.9.9 is offered again: the undoing of the broken one is forgotten.
  ASSERT_TRUE(fs::remove(*prefix / "lib/.korvane.undone.json"));
  // A 9.9.9 that starts confirms itself: the version it replaced goes.
  update_installation();
  ASSERT_EQ(installation_version(), "9.9.9");
  ASSERT_TRUE(fs::is_directory(previous));
  {
    const std::size_t before = testing::read_file_text(log).size();
    ProgramProcess running = start_installed(*prefix, env);
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(logged_after(env, before, "[ui] interface iniciada na janela main"))
        << running.err() << testing::read_file_text(log);
    EXPECT_TRUE(testing::eventually([&] { return !fs::exists(fs::symlink_status(previous)); }));
    EXPECT_EQ(testing::read_file_text(log).find("não iniciou", before), std::string::npos);
    running.signal(SIGTERM);
    EXPECT_EQ(running.wait_exit(), 0) << running.err();
  }
  EXPECT_EQ(fs::canonical(*prefix / "bin/korvane"), fs::canonical(folder / "korvane"));
  const fs::path entry = *prefix / "share/applications/com.korvane.app.desktop";
  EXPECT_EQ(fs::path(entry_value(entry, "TryExec")), fs::canonical(folder / "korvane"));
  EXPECT_EQ(::access(entry_value(entry, "TryExec").c_str(), X_OK), 0);

  // The 9.9.9 backend, run from the installation, reports 9.9.9 and asks for 9.9.9's updates.
  const fs::path host_program = folder / "korvane-testhost";
  fs::copy_file(*release / "korvane-testhost", host_program, fs::copy_options::overwrite_existing);
  struct RemoveCopy {
    fs::path path;
    ~RemoveCopy() { fs::remove(path); }
  } remove_copy{host_program};
  ProgramProcess host(host_program, {});
  const auto ready = host.wait_out_line("KORVANE_TESTHOST_READY");
  ASSERT_TRUE(ready) << host.err();
  TestHostClient served(*ready);
  ASSERT_TRUE(served.client);
  const auto reported = served.client->Post("/shell/app_version?label=main", served.token, "{}", "application/json");
  ASSERT_TRUE(reported);
  EXPECT_EQ(json::parse(reported->body), "9.9.9");
  auto checked = served.call("update_check", json::object());
  ASSERT_TRUE(checked);
  EXPECT_EQ(json::parse(checked->body)["available"], false) << checked->body;
  const json requests = server.requests();
  const auto asked = std::find_if(requests.begin(), requests.end(),
                                  [&](const json& request) { return request["path"] == updates + "9.9.9"; });
  ASSERT_NE(asked, requests.end()) << requests;
  EXPECT_EQ((*asked)["query"], "bundle_type=tar.gz") << requests;
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait_exit(), 0) << host.err();

  // Another process of this installation, still the version 9.9.9 replaced (this build's test
  // host), is offered yet another version: it neither offers nor installs it over 9.9.9, whose way
  // back would be a version no longer in the folder, and says why.
  const fs::path other_packed = env.root() / "other-packed";
  fs::create_directories(other_packed);
  write_program(other_packed / "korvane", "#!/bin/sh\necho 'korvane 9.9.8'\n");
  write_program(other_packed / "korvane-core", "#!/bin/sh\necho 'core 9.9.8'\n");
  offer_packed_release(env, server, keys, other_packed, installed_version, "9.9.8");
  if (HasFatalFailure()) return;
  ProgramProcess older(kBuild / "korvane-testhost", {});
  const auto older_ready = older.wait_out_line("KORVANE_TESTHOST_READY");
  ASSERT_TRUE(older_ready) << older.err();
  TestHostClient older_served(*older_ready);
  ASSERT_TRUE(older_served.client);
  const std::string other_version = "este Korvane é a versão " + installed_version + ", mas " + folder.string() +
                                    " já tem a versão 9.9.9; abra o Korvane de novo para atualizar";
  auto offered = older_served.call("update_check", json::object());
  ASSERT_TRUE(offered);
  EXPECT_EQ(json::parse(offered->body), (json{{"available", false}, {"reason", other_version}}));
  auto refused = older_served.call("update_install", json::object());
  ASSERT_TRUE(refused);
  EXPECT_EQ(json::parse(refused->body), other_version);
  EXPECT_EQ(installation_version(), "9.9.9");
  EXPECT_FALSE(fs::exists(fs::symlink_status(previous))) << "no way back to a version that is not the folder's";
  for (const auto& request : server.requests())
    EXPECT_EQ(request["path"].get<std::string>().find("9.9.8"), std::string::npos) << "nothing was downloaded";
  older.signal(SIGTERM);
  EXPECT_EQ(older.wait_exit(), 0) << older.err();
}

TEST(InstalledKorvane, TheLauncherCountsTheInstalledLinkAsItsOwnAndRemovesIt) {
  const auto home = env_path("KORVANE_INSTALLED_HOME");
  if (!home) GTEST_SKIP() << "runs from scripts/tests.d/install";
  testing::TempEnv env;
  const fs::path folder = *home / ".local/lib/korvane";
  const fs::path link = *home / ".local/bin/korvane";
  ASSERT_TRUE(fs::is_symlink(link));
  // The launcher's commands judge the link against the program beside the one running: run
  // the test host from inside the installed folder.
  const fs::path host_program = folder / "korvane-testhost";
  fs::copy_file(kBuild / "korvane-testhost", host_program, fs::copy_options::overwrite_existing);
  struct RemoveCopy {
    fs::path path;
    ~RemoveCopy() { fs::remove(path); }
  } remove_copy{host_program};

  env.set("HOME", home->string());
  env.set("KORVANE_TESTHOST_PORT", std::nullopt);
  env.set("KORVANE_CORE_SCENARIO", std::nullopt);
  ProgramProcess host(host_program, {});
  const auto ready = host.wait_out_line("KORVANE_TESTHOST_READY");
  ASSERT_TRUE(ready) << host.err();
  TestHostClient served(*ready);
  ASSERT_TRUE(served.client);

  // The version is a shell operation of the page, not a command.
  const auto reported = served.client->Post("/shell/app_version?label=main", served.token, "{}", "application/json");
  ASSERT_TRUE(reported);
  const json version = json::parse(reported->body);
  EXPECT_EQ(version, json::parse(testing::read_file_text(folder / "korvane-install.json"))["version"])
      << "the installation names the version the program reports";
  const json status = json::parse(served.call("korvane_installed", json::object())->body);
  EXPECT_EQ(status["installed"], true) << status;
  EXPECT_EQ(status["path"], link.string()) << status;
  const auto removed = served.call("korvane_remove", json::object());
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->status, 200) << removed->body;
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_TRUE(fs::is_regular_file(folder / "korvane")) << "only the link goes";

  host.signal(SIGTERM);
  EXPECT_EQ(host.wait_exit(), 0) << host.err();
}

}  // namespace
}  // namespace korvane
