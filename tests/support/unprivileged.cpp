/*
 * Starts the test executable again under another user and judges the run from its text output.
 * rerun_as_unprivileged_user names the current test as the filter and hands it to run_as_user,
 * which builds one shell command around setpriv; in the child the user is no longer root, so the
 * same test goes on into its body.
 */
#include "support/unprivileged.h"

#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/file_tree.h"

namespace korvane::testing {

bool rerun_as_unprivileged_user() {
  if (::geteuid() != 0) return false;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  run_as_user({65534, 65534, {}}, std::string(info->test_suite_name()) + "." + info->name());
  return true;
}

bool run_as_user(const UserIds& user, const std::string& filter,
                 const std::vector<std::pair<std::string, std::string>>& env) {
  // readlink adds no terminator; the zeroed buffer and the spared last byte supply it.
  char self[4096] = {};
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    ADD_FAILURE() << "cannot find the test executable";
    return false;
  }
  std::string groups;
  for (gid_t group : user.groups) groups += (groups.empty() ? "" : ",") + std::to_string(group);
  std::string command = "cd /tmp && setpriv --reuid=" + std::to_string(user.uid) + " --regid=" + std::to_string(user.gid) +
                        (groups.empty() ? std::string(" --clear-groups") : " --groups=" + groups) + " env HOME=/tmp";
  for (const auto& [name, value] : env) command += " '" + name + "=" + value + "'";
  command += " '" + std::string(self) + "' --gtest_filter='" + filter + "' 2>&1";
  std::string output;
  try {
    output = run_shell(command + "; echo \"exit=$?\"");
  } catch (const std::exception& error) {
    output = error.what();
  }
  // A filter that matches nothing also exits with 0, so zero passed tests and skipped ones are
  // ruled out by their text.
  const bool passed = output.find("exit=0") != std::string::npos && output.find("[  PASSED  ]") != std::string::npos &&
                      output.find("[  PASSED  ] 0 tests") == std::string::npos &&
                      output.find("[  SKIPPED ]") == std::string::npos;
  EXPECT_TRUE(passed) << "as user " << user.uid << ":\n" << output;
  return passed;
}

}  // namespace korvane::testing
