#pragma once
// Running tests as an ordinary user: root reads folders whose mode forbids it and may give any
// file to anyone, so tests of what an ordinary user may do run in a child copy of the test
// executable under `setpriv`.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

// As root: reruns the current test in a child process as uid/gid 65534 (setpriv), expects it
// to pass, and answers true: the caller returns at once. As any other user: answers false and
// the caller runs its body. Everything the body needs must be made by the body itself.
bool rerun_as_unprivileged_user();

// Who a child test process runs as.
struct UserIds {
  uid_t uid;
  gid_t gid;                  // the primary group
  std::vector<gid_t> groups;  // the supplementary groups
};

// As root only: runs the tests matching `filter` of this test executable in a child process as
// `user` (setpriv), in /tmp with HOME=/tmp and the variables of `env` set; answers true when
// they ran and passed (none skipped), else records a failure with the child's output.
bool run_as_user(const UserIds& user, const std::string& filter,
                 const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace korvane::testing
