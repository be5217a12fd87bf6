/*
 * Pins down who may call what. A shell operation is decided by its name, the window's label and a
 * flag that is false for remote pages; a command is decided by its name and that flag alone. Each
 * check answers nothing when the call is allowed and the refusal text otherwise, so the tests
 * compare that text word for word.
 */
#include <gtest/gtest.h>

#include "shell/capabilities.h"

namespace korvane {
namespace {

TEST(WindowCapabilities, OnlyMainAndProjectLabelsGetTheShellOperations) {
  struct Case {
    const char* label;
    bool granted;
  };
  // Labels are case-sensitive and matched whole: "project-" passes with nothing after the hyphen,
  // while "project" and "xproject-1" fail.
  const Case cases[] = {
      {"main", true},           {"project-0123456789ab", true}, {"project-0123456789ab-2", true},
      {"project-", true},       {"Main", false},                {"main2", false},
      {"mainx", false},         {"projects-0123", false},       {"project", false},
      {"", false},              {"xproject-1", false},
  };
  const auto& capabilities = WindowCapabilities::korvane();
  for (const auto& row : cases) {
    for (auto operation : {shell_op::app_version, shell_op::open_dialog, shell_op::clipboard_read_image,
                           shell_op::notification_permission, shell_op::event_listen}) {
      const auto refusal = capabilities.check_shell_operation(operation, row.label, true);
      EXPECT_EQ(!refusal, row.granted) << row.label << " " << operation;
      if (refusal) {
        EXPECT_EQ(*refusal, "Command " + std::string(operation) + " not allowed by ACL");
      }
    }
  }
}

TEST(WindowCapabilities, EverythingElseIsRefusedInEveryWindowAndRemotePagesGetNothing) {
  const auto& capabilities = WindowCapabilities::korvane();
  for (const char* operation : {"window_set_title", "dialog_message", "dialog_confirm", "spawn", "clipboard_write_text",
                                "open_url", "updater_install"}) {
    EXPECT_EQ(capabilities.check_shell_operation(operation, "main", true),
              "Command " + std::string(operation) + " not allowed by ACL");
  }
  // The same operation is granted to main in the test above; only the flag differs here.
  EXPECT_EQ(capabilities.check_shell_operation(shell_op::app_version, "main", false),
            "Command app_version not allowed by ACL");
  EXPECT_EQ(WindowCapabilities::check_command("project_current", true), std::nullopt);
  EXPECT_EQ(WindowCapabilities::check_command("project_current", false),
            "Command project_current not allowed by ACL");
}

TEST(WindowCapabilities, LabelPatternsMatchWholeLabelsWithStarsForAnyRun) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  // A star may stand for nothing, so "*" matches the empty label. Text after the last star must
  // end the label, which rules out "aXbYcZ", and one "a" cannot serve both ends of "a*a".
  const Case cases[] = {
      {"a*b*c", "abc", true}, {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbYcZ", false}, {"*", "", true},
      {"a*", "a", true},      {"*a", "ba", true},       {"a*a", "a", false},        {"ab", "abc", false},
  };
  for (const auto& row : cases)
    EXPECT_EQ(WindowCapabilities::label_matches(row.pattern, row.label), row.matches) << row.pattern << " " << row.label;
}

}  // namespace
}  // namespace korvane
