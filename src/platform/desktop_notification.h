#pragma once
// Desktop popups through the freedesktop notification server (libnotify).

#include <optional>
#include <string>

namespace korvane {

// Shows one notification with this title and body, both shown as written: where the server
// reads markup in bodies, the body is escaped first. Answers the error text when no server
// takes it. Never starts a session bus.
std::optional<std::string> show_desktop_notification(const std::string& title, const std::string& body);

}  // namespace korvane
