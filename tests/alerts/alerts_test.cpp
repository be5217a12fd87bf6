// The alert sound and the desktop popup: the carried sound's shape, `notify.wav` kept equal to
// it, players found on PATH, and popups shown as written by a recording notification server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "alerts/notify_wav.h"
#include "commands/all_commands.h"
#include "platform/sound_player.h"
#include "support/command_harness.h"
#include "support/eventually.h"
#include "support/fake_notification_server.h"
#include "support/private_session_bus.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;
using testing::TempEnv;

// Copies the bytes out with memcpy because `at` need not be aligned for the type. The value comes
// out in the machine's own byte order, so it equals the header's little-endian field on a
// little-endian machine. Nothing checks that `at + 4` lies within `b`; the caller has to.
std::uint32_t u32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
std::uint16_t u16(std::string_view b, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}
// Sample `i` follows the 44-byte header at two bytes each: the last one, 7716, starts at 44 +
// 15432 = 15476 and ends the 15478-byte sound.
double sample(std::string_view b, std::size_t i) {
  std::int16_t v = 0;
  std::memcpy(&v, b.data() + 44 + 2 * i, 2);
  return v;
}

TEST(NotifyWav, IsAShortFadingTone) {
  const std::string_view wav = notify_wav();
  // Fatal on a mismatch, since the reads below are unchecked and rely on this size.
  ASSERT_EQ(wav.size(), 15478u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(wav, 4), 15478u - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(wav, 16), 16u);
  EXPECT_EQ(u16(wav, 20), 1u);  // PCM
  EXPECT_EQ(u16(wav, 22), 1u);  // mono
  EXPECT_EQ(u32(wav, 24), 22050u);
  EXPECT_EQ(u32(wav, 28), 44100u);
  EXPECT_EQ(u16(wav, 32), 2u);
  EXPECT_EQ(u16(wav, 34), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  // 7,717 samples of 2 bytes, which is also 15478 less the 44 header bytes; at 22,050 a second
  // they last 0.35 s.
  EXPECT_EQ(u32(wav, 40), 15434u);

  // 880 Hz: as many upward zero crossings as periods in 7,717 samples.
  int crossings = 0;
  double peak = 0;
  std::size_t peak_at = 0;
  for (std::size_t i = 1; i < 7717; ++i) {
    if (sample(wav, i - 1) < 0 && sample(wav, i) >= 0) ++crossings;
    // The strict comparison keeps the earliest sample when several share the peak.
    if (std::abs(sample(wav, i)) > peak) peak = std::abs(sample(wav, i)), peak_at = i;
  }
  // 880 * 7717 / 22050 is about 307.98, so 306 to 309 crossings pass.
  EXPECT_NEAR(crossings, 880 * 7717 / 22050.0, 2);
  EXPECT_NEAR(peak, 15274, 200);
  // 10 ms is about sample 220; the tolerance accepts samples 177 to 264.
  EXPECT_NEAR(peak_at / 22050.0, 0.010, 0.002);
  // After the rise, the loudest sample of each period follows e^(-9 t).
  for (double t : {0.05, 0.15, 0.30}) {
    const std::size_t from = static_cast<std::size_t>(t * 22050);
    double loudest = 0;
    // A period is 22050 / 880, or about 25.06 samples, so 26 samples always take in a whole one,
    // wherever in the wave `from` falls.
    for (std::size_t i = from; i < from + 26; ++i) loudest = std::max(loudest, std::abs(sample(wav, i)));
    // At 0.05 s the expected share of the peak is e^(-0.36), about 0.70, or a sample near 10,656.
    EXPECT_NEAR(loudest / 15274, std::exp(-9 * (t - 0.010)), 0.02) << "at " << t << " s";
  }
}

// Runs the command with PATH cut down to one folder in the test's own root, so the players found
// are the scripts a test writes there and not those of the machine. With no script written, there
// is no player at all.
class NotifySound : public ::testing::Test {
 protected:
  NotifySound() {
    fs::create_directories(bin());
    env_.set("PATH", bin().string());
  }
  fs::path bin() const { return env_.root() / "bin"; }
  fs::path wav() const { return env_.data_dir() / "notify.wav"; }
  fs::path record() const { return env_.root() / "played.txt"; }
  // The shell is named by its absolute path because PATH holds only bin(). The temporary stream
  // closes at the end of its statement, so the script is complete before it is made executable.
  void player(const std::string& name, const std::string& body) {
    std::ofstream(bin() / name) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(bin() / name, fs::perms::owner_all);
  }

  // Declared before `harness_`, so it is built first and destroyed last, and the harness lives
  // entirely within this environment.
  TempEnv env_;
  CommandHarness harness_{alerts_commands()};
};

// No player exists here, so the call fails even when the file is handled well. The same error each
// time shows that the call got past the file step, and the file itself is then checked apart.
TEST_F(NotifySound, KeepsNotifyWavEqualToTheCarriedSound) {
  const std::string none = "som: nenhum player disponível neste SO";
  EXPECT_EQ(harness_.call("notify_sound").error(), none);
  EXPECT_EQ(testing::read_file_text(wav()), notify_wav());

  struct stat first{};
  ::stat(wav().c_str(), &first);
  EXPECT_EQ(harness_.call("notify_sound").error(), none);
  struct stat again{};
  ::stat(wav().c_str(), &again);
  // A replaced file would show a new inode, and one rewritten in place a new modification time, so
  // both are compared.
  EXPECT_EQ(again.st_ino, first.st_ino) << "an identical file is left alone";
  EXPECT_EQ(again.st_mtim.tv_nsec, first.st_mtim.tv_nsec);

  std::string altered(notify_wav());
  // Flips one bit within the samples. The size stays the same, so a comparison of sizes alone
  // would miss the change.
  altered[5000] ^= 1;
  std::ofstream(wav(), std::ios::binary | std::ios::trunc) << altered;
  EXPECT_EQ(harness_.call("notify_sound").error(), none);
  EXPECT_EQ(testing::read_file_text(wav()), notify_wav());

  fs::remove(wav());
  // A directory in the file's place makes writing it fail. Only the start of the message is
  // compared, as the reason after it comes from the system.
  fs::create_directory(wav());
  const std::string answer = harness_.call("notify_sound").error();
  EXPECT_EQ(answer.rfind("som: " + wav().string() + ": ", 0), 0u) << answer;

  // This step comes last because it takes away the data folder that the steps above need.
  env_.set("KORVANE_DATA_DIR", std::nullopt);
  env_.set("HOME", std::nullopt);
  env_.set("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(harness_.call("notify_sound").error(), "diretório de dados indisponível (defina KORVANE_DATA_DIR ou HOME)");
}

TEST_F(NotifySound, PlaysWithTheFirstPlayerOnPath) {
  player("aplay", "echo aplay >> '" + record().string() + "'");
  player("paplay", "echo \"$# $1\" >> '" + record().string() + "'");
  auto answer = harness_.call("notify_sound");
  ASSERT_TRUE(answer.ok()) << answer.data;
  // Both scripts append to the same record, so this single line shows that paplay ran with one
  // argument, the sound's path, and that aplay did not run.
  EXPECT_EQ(testing::read_file_text(record()), "1 " + wav().string() + "\n");

  // Added later, pw-play still goes ahead of paplay. Its failure is the answer, with its error
  // output as the reason, and the working paplay is not tried instead.
  player("pw-play", "echo 'no sink' >&2; exit 3");
  EXPECT_EQ(harness_.call("notify_sound").error(), "som: pw-play: no sink");
}

TEST_F(NotifySound, KillsAPlayerThatNeverEnds) {
  player("pw-play", "echo $$ > '" + record().string() + "'; exec sleep 600");
  const PlayResult played = play_sound_file(wav(), std::chrono::milliseconds(300));
  EXPECT_EQ(played.outcome, PlayOutcome::Failed);
  EXPECT_EQ(played.player, "pw-play");
  const pid_t pid = std::stoi(testing::read_file_text(record()));
  // Signal 0 delivers nothing and only asks whether the process exists. An ended child counts as
  // existing until it is reaped, hence the repeated check.
  EXPECT_TRUE(testing::eventually([&] { return ::kill(pid, 0) != 0; })) << "the player still runs";
}

// Skipped in an ordinary run. The NotifyPopup tests below name it to run_on_private_bus once for
// each kind, and the kind decides whether the server announces `body-markup`.
TEST(NotifyPopupOnBus, ShowsTitleAndBodyAsWritten) {
  const std::string kind = testing::private_bus_kind();
  if (kind != "notify-markup" && kind != "notify-plain") GTEST_SKIP() << "runs on a private bus only";
  const bool markup = kind == "notify-markup";
  testing::FakeNotificationServer server(markup ? std::vector<std::string>{"body", "body-markup"}
                                                : std::vector<std::string>{"body"});
  ASSERT_TRUE(server.ready());
  CommandHarness harness(alerts_commands());
  auto answer = harness.call("notify_popup", {{"title", "Projeto a<b>&c"}, {"body", "a<b>&c terminou"}});
  ASSERT_TRUE(answer.ok()) << answer.data;
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.received()[0].summary, "Projeto a<b>&c");
  // Only the body depends on the server's capabilities; the title above arrives unescaped in both
  // kinds.
  EXPECT_EQ(server.received()[0].body, markup ? "a&lt;b&gt;&amp;c terminou" : "a<b>&c terminou");
}

TEST(NotifyPopupOnBus, ReportsAMissingServer) {
  if (testing::private_bus_kind() != "notify-none") GTEST_SKIP() << "runs on a private bus only";
  CommandHarness harness(alerts_commands());
  const std::string error = harness.call("notify_popup", {{"title", "t"}, {"body", "b"}}).error();
  EXPECT_EQ(error.rfind("popup: ", 0), 0u) << error;
  // Some reason must follow the prefix, whatever its wording.
  EXPECT_GT(error.size(), std::string("popup: ").size());
}

// The kind and the test's full name are plain strings: renaming the test or changing the kinds it
// compares means changing them here too.
TEST(NotifyPopup, EscapesForServersThatReadMarkup) {
  testing::run_on_private_bus(testing::BusServices::None, "notify-markup", "NotifyPopupOnBus.ShowsTitleAndBodyAsWritten");
}
TEST(NotifyPopup, PassesPlainTextToOtherServers) {
  testing::run_on_private_bus(testing::BusServices::None, "notify-plain", "NotifyPopupOnBus.ShowsTitleAndBodyAsWritten");
}
TEST(NotifyPopup, FailsWithoutAServer) {
  testing::run_on_private_bus(testing::BusServices::None, "notify-none", "NotifyPopupOnBus.ReportsAMissingServer");
}

}  // namespace
}  // namespace korvane
