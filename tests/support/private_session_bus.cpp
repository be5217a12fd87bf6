/*
 * Reruns the current test executable under dbus-run-session, with one temporary folder holding the
 * bus configuration, its sockets, HOME and the XDG folders. run_on_private_bus writes the
 * configuration, puts the keyring steps in front of a shell command that becomes the tests, and
 * judges the child by its exit status and its GoogleTest output. The kind reaches the child
 * through KORVANE_TEST_BUS, where private_bus_kind reads it. The folder lasts only as long as the
 * run.
 */
#include "support/private_session_bus.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/child_process.h"
#include "support/temp_env.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;

// A session bus that anyone on it may use and that starts no service on demand.
void write_bus_config(const fs::path& file, const fs::path& socket_dir) {
  std::ofstream out(file);
  out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:dir="
      << socket_dir.string()
      << "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

// The shell steps, each ending in "&& ", that bring the bus's keyring to the state asked for.
// Given its password on standard input the daemon unlocks (and so creates) the login keyring;
// started without one it opens no keyring, and its "default" alias leads nowhere. Either way
// it goes to the background, and the tests start once it owns its name.
std::string keyring_start(BusServices services) {
  // Blocks until the daemon owns its bus name, for 30 seconds at most. A failure breaks the "&&"
  // chain, so the tests are never executed and the run counts as failed.
  const std::string serving = "gdbus wait --session --timeout 30 org.freedesktop.secrets && ";
  // printf adds no line feed, which would otherwise become part of the password.
  const std::string unlocked = "printf korvane | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 && " + serving;
  switch (services) {
    case BusServices::None: return "";
    case BusServices::Keyring: return unlocked;
    case BusServices::LockedKeyring:
      // The login collection has to exist before it can be locked, so the unlocking steps come
      // first.
      return unlocked +
             "gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
             "--method org.freedesktop.Secret.Service.Lock \"[objectpath '/org/freedesktop/secrets/collection/login']\" >/dev/null && ";
    case BusServices::KeyringWithoutLogin:
      return "gnome-keyring-daemon --start --components=secrets </dev/null >/dev/null 2>&1 && " + serving;
  }
  return "";
}

// Finds the running binary through /proc, whatever the working folder. readlink writes no
// terminator, so the length it returns bounds the string; a failure gives an empty string.
std::string self_executable() {
  char self[4096] = {};
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  return length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

std::string private_bus_kind() {
  const char* kind = std::getenv("KORVANE_TEST_BUS");
  return kind ? kind : "";
}

bool run_on_private_bus(BusServices services, const std::string& kind, const std::string& filter) {
  const fs::path root = make_temp_dir("korvane-bus-");
  for (const char* sub : {"home", "run", "data", "bus", "config", "share", "cache", "system-share", "system-config"}) fs::create_directories(root / sub);
  // The XDG base directory specification asks for a runtime folder that only its owner can enter.
  fs::permissions(root / "run", fs::perms::owner_all);
  write_bus_config(root / "bus.conf", root / "bus");

  // exec replaces the shell, so the exit status of the tests is the one passed on. "$@" hands over
  // the path and the filter whole, without any quoting here.
  const std::string inner = keyring_start(services) + "exec \"$@\"";
  ChildSpec spec;
  spec.program = "dbus-run-session";
  // The "sh" after the script fills $0, so "$@" starts at the test executable.
  spec.args = {"--config-file=" + (root / "bus.conf").string(), "--", "sh", "-c", inner, "sh",
               self_executable(), "--gtest_filter=" + filter};
  spec.cwd = root.string();
  spec.env = {{"KORVANE_TEST_BUS", kind},
              {"HOME", (root / "home").string()},
              {"XDG_RUNTIME_DIR", (root / "run").string()},
              {"XDG_CONFIG_HOME", (root / "config").string()},
              {"XDG_DATA_HOME", (root / "share").string()},
              {"XDG_CACHE_HOME", (root / "cache").string()},
              {"XDG_DATA_DIRS", (root / "system-share").string()},
              {"XDG_CONFIG_DIRS", (root / "system-config").string()},
              {"KORVANE_DATA_DIR", (root / "data").string()}};
  CapturedRun run;
  // A child that could not be started has no status to judge, so this path records its own failure
  // and removes the folder itself.
  try {
    run = run_captured(spec, std::chrono::minutes(2));
  } catch (const std::exception& error) {
    ADD_FAILURE() << "cannot start dbus-run-session: " << error.what();
    fs::remove_all(root);
    return false;
  }
  // With an error code the removal cannot throw, so leftovers do not change the result.
  std::error_code ignored;
  fs::remove_all(root, ignored);
  const std::string output = run.out + run.err;
  // GoogleTest exits with 0 even when tests were skipped, so the output is searched as well: a
  // single skipped test makes the answer false.
  const bool passed = run.status.success() && !run.timed_out && output.find("[  PASSED  ]") != std::string::npos &&
                      output.find("[  SKIPPED ]") == std::string::npos;
  EXPECT_TRUE(passed) << "on a private bus (" << kind << "), " << describe_exit(run.status)
                      << (run.timed_out ? " (timed out)" : "") << ":\n" << output;
  return passed;
}

}  // namespace korvane::testing
