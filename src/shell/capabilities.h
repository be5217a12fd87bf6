#pragma once
// Which calls a page may make. The system's own commands are open to every page of the
// embedded interface and closed to any other page; the shell's own operations are granted per
// window label, to local pages only. The table is fixed when the program is built.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The shell operations a page can ask for (the interface relies on these and no others).
namespace shell_op {
inline constexpr std::string_view app_version = "app_version";
inline constexpr std::string_view open_dialog = "open_dialog";
inline constexpr std::string_view clipboard_read_image = "clipboard_read_image";
inline constexpr std::string_view notification_permission = "notification_permission";
// Hearing events (and file drops, which arrive as an event).
inline constexpr std::string_view event_listen = "event_listen";
}  // namespace shell_op

class WindowCapabilities {
 public:
  WindowCapabilities(std::vector<std::string> window_patterns, std::vector<std::string> operations);

  // The program's one capability: windows "main" and "project-*" get every operation above.
  static const WindowCapabilities& korvane();

  // Nothing when the page of window `label` may call the shell operation, else the refusal
  // text "Command <operation> not allowed by ACL". A page that is not local gets nothing.
  std::optional<std::string> check_shell_operation(std::string_view operation, std::string_view label,
                                                   bool local_page) const;

  // Nothing when a page may call the system command, else its refusal text: a local page may
  // call every command from any window; any other page none.
  static std::optional<std::string> check_command(std::string_view command, bool local_page);

  // Whether the whole label matches the whole pattern, letter case included; "*" stands for
  // any run of characters, the empty run included.
  static bool label_matches(std::string_view pattern, std::string_view label);

  static std::string refusal(std::string_view operation);

 private:
  std::vector<std::string> window_patterns_;
  std::vector<std::string> operations_;
};

}  // namespace korvane
