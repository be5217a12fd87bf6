#include "support/unprivileged.h"

#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/file_tree.h"

namespace korvane::testing {

bool rerun_as_unprivileged_user() {
  if (::geteuid() != 0) return false;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  char self[4096] = {};
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    ADD_FAILURE() << "cannot find the test executable";
    return true;
  }
  const std::string command = "cd /tmp && setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp '" +
                              std::string(self) + "' --gtest_filter='" + filter + "' 2>&1";
  std::string output;
  try {
    output = run_shell(command + "; echo \"exit=$?\"");
  } catch (const std::exception& error) {
    output = error.what();
  }
  const bool passed = output.find("exit=0") != std::string::npos && output.find("[  PASSED  ] 1 test") != std::string::npos;
  EXPECT_TRUE(passed) << "as user nobody:\n" << output;
  return true;
}

}  // namespace korvane::testing
