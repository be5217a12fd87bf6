#pragma once
// Running one test as an ordinary user: root reads folders whose mode forbids it, so tests of
// unreadable folders rerun themselves under `setpriv` as the user nobody.

namespace korvane::testing {

// As root: reruns the current test in a child process as uid/gid 65534 (setpriv), expects it
// to pass, and answers true: the caller returns at once. As any other user: answers false and
// the caller runs its body. Everything the body needs must be made by the body itself.
bool rerun_as_unprivileged_user();

}  // namespace korvane::testing
