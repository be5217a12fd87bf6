#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/eventually.h"
#include "support/temp_env.h"

extern char** environ;

namespace korvane {
namespace {

// Starts build/korvane-testhost with its standard output on a pipe.
struct TestHostProcess {
  pid_t pid = -1;
  int out = -1;

  TestHostProcess() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::string program = std::string(KORVANE_BUILD_DIR) + "/korvane-testhost";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out = fds[0];
  }
  ~TestHostProcess() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }

  // The first line of standard output, waiting up to a minute.
  std::string first_line() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) break;
      line.append(buffer, static_cast<std::size_t>(n));
    }
    return line;
  }

  // The exit status after SIGTERM, or -1 when it did not end in a minute.
  int terminate() {
    kill(pid, SIGTERM);
    int status = 0;
    if (!testing::eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::minutes(1))) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

TEST(TestHostProgram, PrintsOneReadyLineServesItsTokenAndEndsOnSigterm) {
  testing::TempEnv env;
  TestHostProcess host;
  ASSERT_GT(host.pid, 0);
  const std::string line = host.first_line();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(KORVANE_TESTHOST_READY http://127\.0\.0\.1:(\d+)/ ([0-9a-f]{32})\n)")))
      << line;
  httplib::Client client("127.0.0.1", std::stoi(m[1]));
  client.set_read_timeout(std::chrono::seconds(60));
  auto windows = client.Get("/__test/windows", {{"X-Korvane-Token", m[2]}});
  ASSERT_TRUE(windows);
  EXPECT_EQ(windows->body, R"([{"label":"main","title":"Korvane","project":null}])");
  auto refused = client.Get("/__test/windows");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);

  EXPECT_EQ(host.terminate(), 0);
}

}  // namespace
}  // namespace korvane
