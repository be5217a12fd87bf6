#pragma once
// The processes of one session: everything started from a terminal whose shell leads it, also
// the jobs a shell with job control moves into process groups of their own.

#include <sys/types.h>

namespace korvane {

// Sends SIGKILL to every process of the session whose leader is `leader`, as listed in /proc,
// again while a round still finds some (a few rounds at most). The leader must not be reaped
// yet, so that its id still names this session.
void kill_session(pid_t leader);

}  // namespace korvane
