#include "platform/process_session.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvane {
namespace {

constexpr int kRounds = 4;

// Whether /proc/<pid>/stat shows a live (not zombie) process of the session. The command name in
// parentheses may hold spaces and parentheses, so the fields are read after its last ')':
// state, ppid, pgrp, session.
bool live_in_session(const char* pid_text, pid_t leader) {
  const std::string path = std::string("/proc/") + pid_text + "/stat";
  FILE* file = std::fopen(path.c_str(), "re");
  if (!file) return false;
  char buffer[1024];
  const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  buffer[got] = '\0';
  const std::string stat(buffer, got);
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return false;
  char state = 0;
  long ppid = 0, pgrp = 0, session = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld", &state, &ppid, &pgrp, &session) != 4) return false;
  return session == leader && state != 'Z';
}

// One round: answers how many processes of the session were signalled.
int kill_round(pid_t leader) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  int signalled = 0;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || pid <= 0 || pid == self) continue;
    if (!live_in_session(entry->d_name, leader)) continue;
    if (kill(static_cast<pid_t>(pid), SIGKILL) == 0) ++signalled;
  }
  closedir(proc);
  return signalled;
}

}  // namespace

void kill_session(pid_t leader) {
  if (leader <= 0) return;
  for (int round = 0; round < kRounds; ++round)
    if (kill_round(leader) == 0) return;
}

}  // namespace korvane
