/*
 * Runs a program in the background with its output going to files in a temporary folder, and lets
 * a test follow it by rereading those files, polling waitpid and looking through /proc.
 * wait_out_line also polls for the exit, so a finished program cuts the wait short. Once
 * exit_code_ is set the child has been reaped, and signal, wait_exit and the destructor then leave
 * its pid alone, as the system may reuse it.
 */
#include "support/program_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/eventually.h"
#include "support/temp_env.h"

extern char** environ;

namespace korvane::testing {
namespace {


// Each thread lists the children it started, so the files of all the process's tasks are read.
// When the process is gone the folder cannot be opened and the list is empty.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "children");
    pid_t child = 0;
    while (in >> child) found.push_back(child);
  }
  return found;
}

}  // namespace

bool process_alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  std::string line;
  std::getline(stat, line);
  // The program name in parentheses may itself hold spaces or ")", so the state letter is taken
  // two characters after the last ")": in "42 (a) b) S 1" that is S.
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

ProgramProcess::ProgramProcess(const std::filesystem::path& program, std::vector<std::string> args,
                               const std::filesystem::path& cwd)
    : folder_(make_temp_dir("korvane-program-")) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // A file never fills up like a pipe, so the child does not block when the test is not reading.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The path is used as it is, without a PATH search. A failed start leaves pid_ at -1, which
  // started() reports.
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ProgramProcess::~ProgramProcess() {
  // A child already reaped is skipped. For the others, waiting after SIGKILL leaves no zombie
  // behind.
  if (pid_ > 0 && !exit_code_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string ProgramProcess::out() const { return read_file_text(folder_ / "out"); }
std::string ProgramProcess::err() const { return read_file_text(folder_ / "err"); }

std::optional<std::string> ProgramProcess::wait_out_line(const std::string& prefix, std::chrono::milliseconds limit) {
  std::optional<std::string> found;
  eventually(
      [&] {
        std::istringstream lines(out());
        std::string line;
        // A last line without its line feed sets eof and is passed over, so "port=80" is not
        // returned while "port=8080" is still being written.
        while (std::getline(lines, line))
          if (line.rfind(prefix, 0) == 0 && !lines.eof()) found = line;
        return found.has_value() || wait_exit(std::chrono::milliseconds(0)).has_value();
      },
      limit);
  return found;
}

bool ProgramProcess::wait_err(const std::string& text, std::chrono::milliseconds limit) {
  return eventually([&] { return err().find(text) != std::string::npos; }, limit);
}

void ProgramProcess::signal(int signal_number) const {
  if (pid_ > 0 && !exit_code_) kill(pid_, signal_number);
}

std::optional<int> ProgramProcess::wait_exit(std::chrono::milliseconds limit) {
  // A reaped child can be waited for only once, so later calls answer from the stored code.
  if (exit_code_ || pid_ <= 0) return exit_code_;
  eventually(
      [&] {
        int status = 0;
        // WNOHANG gives 0 while the child still runs, which keeps the polling going.
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        // A child ended by SIGKILL, signal 9, gives 137.
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      limit);
  return exit_code_;
}

std::vector<pid_t> ProgramProcess::descendants() const {
  std::vector<pid_t> all;
  std::vector<pid_t> pending{pid_};
  // Walks the tree with a stack of processes still to be looked at; pid_ starts the walk but is
  // not part of the result.
  while (!pending.empty()) {
    const pid_t next = pending.back();
    pending.pop_back();
    for (pid_t child : children_of(next)) {
      all.push_back(child);
      pending.push_back(child);
    }
  }
  return all;
}

}  // namespace korvane::testing
