/*
 * Tests how the PATH of the user's login shell is read, cut out of the shell's output and cached.
 * Small scripts written by fake_shell() take the place of the shell named in SHELL; one test runs
 * the real bash, and one hands fixed output straight to the parser. The last test follows the path
 * on into the preference cache, with and without a login PATH.
 */
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engines/login_shell.h"
#include "engines/search_path.h"
#include "store/prefs.h"
#include "support/temp_store.h"

namespace korvane {
namespace {

using testing::TempStore;

// A stand-in for the user's shell: prints what rc files might, then runs the -c command with
// the PATH a login would set up.
std::string fake_shell(TempStore& temp, const std::string& body, const std::string& name = "fake-shell") {
  const auto path = temp.env().root() / name;
  // The temporary stream closes the file here; Linux refuses to execute a file that is still open
  // for writing.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
  return path.string();
}

// The greeting forces the reader to skip text ahead of the PATH. The script then drops all
// arguments but the last, the command text, and runs it with the new PATH exported. path is put
// between single quotes and so must not hold one.
std::string login_with_path(TempStore& temp, const std::string& path) {
  return fake_shell(temp, "echo 'bem-vindo ao sistema'\nPATH='" + path +
                              "'; export PATH\nwhile [ $# -gt 1 ]; do shift; done\nexec /bin/sh -c \"$1\"");
}

TEST(LoginShell, ReadsThePathTheShellPrints) {
  TempStore temp;
  temp.env().set("SHELL", login_with_path(temp, "/opt/login/bin:/usr/bin:/bin"));
  auto path = read_login_shell_path();
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, "/opt/login/bin:/usr/bin:/bin");
}

TEST(LoginShell, RealBashReadsTheProfileOfTheUser) {
  TempStore temp;
  // bash reads .bash_profile only as a login shell, so the entry appears only if bash is started
  // as one with this home folder.
  std::ofstream(temp.env().home() / ".bash_profile") << "export PATH=\"/opt/do-perfil/bin:$PATH\"\n";
  temp.env().set("SHELL", "/bin/bash");
  auto path = read_login_shell_path();
  ASSERT_TRUE(path) << path.error();
  // Compares just the start, since $PATH expands to whatever was set before the profile ran.
  EXPECT_EQ(path->rfind("/opt/do-perfil/bin:", 0), 0u) << *path;
}

TEST(LoginShell, FailsWithWhyThereIsNoPath) {
  TempStore temp;
  // The two scripts need names of their own: both are written while this array is built, before
  // the first case runs, and a shared name would leave only the second.
  struct Case {
    const char* title;
    std::string shell;
    std::string error;
  } cases[] = {
      {"missing shell", "/nao/existe", "`/nao/existe`: No such file or directory"},
      {"shell named relative to the folder", "./bash", "`./bash`: caminho relativo recusado"},
      {"prints no path", fake_shell(temp, "echo nada; exit 3", "silent-shell"), "não mostrou o PATH (código 3)"},
      {"never ends", fake_shell(temp, "exec sleep 60", "endless-shell"), "não terminou em 1 s"},
  };
  for (const auto& c : cases) {
    temp.env().set("SHELL", c.shell);
    // The limit cuts off the endless script, which would sleep for 60 seconds, and is the `1 s` in
    // its error.
    auto path = read_login_shell_path(std::chrono::seconds(1));
    ASSERT_FALSE(path) << c.title;
    EXPECT_NE(path.error().find(c.error), std::string::npos) << c.title << ": " << path.error();
  }
}

TEST(LoginShell, ThePathIsTakenFromTheLastMarkedOutput) {
  // In the traced case the shell echoes its command with blanks around /a, so the first pair of
  // markers would give ` /a `, while the last pair gives `/a`. Nothing between the markers is an
  // empty path, which differs from finding no path.
  struct Case {
    const char* title;
    std::string output;
    std::optional<std::string> path;
  } cases[] = {
      {"plain", "\r\nKORVANE_PATH_BEGIN/a:/bKORVANE_PATH_END\r\n", "/a:/b"},
      {"traced command line first",
       "+ printf '\\n%s%s%s\\n' KORVANE_PATH_BEGIN /a KORVANE_PATH_END\r\nKORVANE_PATH_BEGIN/aKORVANE_PATH_END\r\n", "/a"},
      {"empty path", "KORVANE_PATH_BEGINKORVANE_PATH_END", ""},
      {"no end marker", "KORVANE_PATH_BEGIN/a", std::nullopt},
      {"nothing", "motd", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(path_from_shell_output(c.output), c.path) << c.title;
}

TEST(LoginShell, RefreshCachesTheMergeAndWithoutALoginPathTheInheritedFixedFolders) {
  TempStore temp;
  temp.env().set("PATH", "/usr/bin:/bin:/home/u/bin");
  temp.env().set("SHELL", login_with_path(temp, "/opt/login/bin:/usr/bin"));
  auto refreshed = refresh_path_cache(temp.store());
  ASSERT_TRUE(refreshed) << refreshed.error();
  // The login entries stay in front and PATH adds what they lack: /usr/bin is there already, so
  // /bin and /home/u/bin follow.
  EXPECT_EQ(*read_pref(temp.store(), kPathCacheKey), "/opt/login/bin:/usr/bin:/bin:/home/u/bin");

  // A login shell that gives no PATH adds no entry: the inherited fixed folders, repeats kept.
  temp.env().set("PATH", "/usr/bin:/bin::/usr/bin:/d");
  temp.env().set("SHELL", "/nao/existe");
  ::testing::internal::CaptureStderr();
  // Called directly instead of on a thread of its own, so its message and its cache write can be
  // checked as soon as it returns.
  login_shell_path_thread(temp.store());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[engines] PATH do login shell indisponível: `/nao/existe`: No such file or directory\n");
  // /opt/login/bin from the first refresh is gone, so the old cache is replaced rather than
  // merged.
  EXPECT_EQ(*read_pref(temp.store(), kPathCacheKey), "/usr/bin:/bin:/usr/bin:/d");
}

}  // namespace
}  // namespace korvane
