/*
 * Plays a sound by handing the file to an external command-line player and waiting for it to end.
 * The player is looked up again on every call, then run with its output captured under the
 * caller's limit. No player, an exception from the run, a timeout, a bad exit and success each
 * become a `PlayResult`.
 */
#include "platform/sound_player.h"

#include "platform/child_process.h"
#include "platform/executable_lookup.h"
#include "util/white_space.h"

namespace korvane {
namespace {

// In order of preference: the first name found wins, even when the others are installed too.
constexpr const char* kPlayers[] = {"pw-play", "paplay", "aplay"};

// The player's last line of complaint, else how it ended.
std::string failure_reason(const CapturedRun& run) {
  std::string_view err = trim_white_space(run.err);
  // For "a\nb\n" the first trim leaves "a\nb" and the cut leaves "b"; without that trim the cut
  // would land on the final line feed and leave nothing.
  if (const auto cut = err.rfind('\n'); cut != std::string_view::npos) err = trim_white_space(err.substr(cut + 1));
  return err.empty() ? describe_exit(run.status) : std::string(err);
}

}  // namespace

std::optional<std::string> find_sound_player() {
  const std::string search_path = process_search_path();
  for (const char* player : kPlayers)
    if (auto found = find_executable(player, search_path)) return std::move(*found);
  return std::nullopt;
}

PlayResult play_sound_file(const std::filesystem::path& file, std::chrono::milliseconds limit) {
  auto player = find_sound_player();
  if (!player) return {PlayOutcome::NoPlayer, "", ""};
  const std::string name = std::filesystem::path(*player).filename().string();
  CapturedRun run;
  try {
    run = run_captured(ChildSpec{*player, {file.string()}}, limit);
  } catch (const std::exception& error) {
    return {PlayOutcome::Failed, name, error.what()};
  }
  // Tested before the status, so that a player killed at the limit is reported by the limit and
  // not by how it died.
  if (run.timed_out)
    return {PlayOutcome::Failed, name, "sem fim em " + std::to_string(limit.count()) + " ms; encerrado"};
  if (!run.status.success()) return {PlayOutcome::Failed, name, failure_reason(run)};
  return {PlayOutcome::Played, name, ""};
}

}  // namespace korvane
