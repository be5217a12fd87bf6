// The desktop alerts the interface asks for: a popup and the alert sound.
#include <chrono>

#include "alerts/alert_sound.h"
#include "commands/all_commands.h"
#include "platform/desktop_notification.h"
#include "platform/sound_player.h"
#include "shell/recorded_effects.h"

namespace korvane {
namespace {

// Time limit handed to the player call in notify_sound.
constexpr std::chrono::seconds kPlayerLimit{5};

// With a RecordedEffects state registered, the popup is only noted there and nothing is shown;
// otherwise it goes to the desktop, and a failure comes back prefixed with "popup: ".
CommandAnswer notify_popup(CommandContext& c) {
  const std::string& title = c.text("title");
  const std::string& body = c.text("body");
  if (auto recorder = c.state<RecordedEffects>()) {
    recorder->popup(title, body);
    return CommandAnswer::null();
  }
  if (auto error = show_desktop_notification(title, body)) return CommandAnswer::error("popup: " + *error);
  return CommandAnswer::null();
}

CommandAnswer notify_sound(CommandContext& c) {
  auto file = ensure_notify_wav();
  if (!file) return CommandAnswer::error(file.error());
  // Comes after the file is ensured, so a recorded run still needs notify.wav in place and can
  // still fail on it; only the playback is skipped.
  if (auto recorder = c.state<RecordedEffects>()) {
    recorder->sound(file->string());
    return CommandAnswer::null();
  }
  const PlayResult played = play_sound_file(*file, kPlayerLimit);
  switch (played.outcome) {
    case PlayOutcome::Played: return CommandAnswer::null();
    case PlayOutcome::NoPlayer: return CommandAnswer::error("som: nenhum player disponível neste SO");
    // Leaves the switch for the return below, which names the player and its reason.
    case PlayOutcome::Failed: break;
  }
  return CommandAnswer::error("som: " + played.player + ": " + played.reason);
}

}  // namespace

std::vector<CommandSpec> alerts_commands() {
  using namespace param;
  return {
      {"notify_popup", CommandMode::Async, {text("title"), text("body")}, notify_popup},
      {"notify_sound", CommandMode::Async, {}, notify_sound},
  };
}

}  // namespace korvane
