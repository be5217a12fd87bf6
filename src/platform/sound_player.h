#pragma once
// Playing a sound file with the first player found on PATH: `pw-play`, `paplay`, `aplay`.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// The player that would be used, none when PATH holds none of them.
std::optional<std::string> find_sound_player();

enum class PlayOutcome { Played, NoPlayer, Failed };

struct PlayResult {
  PlayOutcome outcome;
  std::string player;  // the player's name, when one was found
  std::string reason;  // why it failed
};

// Plays `file` (the player's one argument) and waits for it; a player still running when
// `limit` passes is killed with its process group.
PlayResult play_sound_file(const std::filesystem::path& file, std::chrono::milliseconds limit);

}  // namespace korvane
