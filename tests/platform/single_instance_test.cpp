/*
 * Plays several launches of one application inside a single process. claim_first takes the place
 * and yields a listener; later claim_single_instance calls for the same name find it taken and
 * hand their command line over through a socket file. The callback given to serve collects what
 * arrives in a Received, which the test polls, so the two share it under its mutex. In these tests
 * serve is called before any later launch that expects to hand over.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <mutex>

#include <gtest/gtest.h>

#include "platform/single_instance.h"
#include "support/eventually.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Filled by the serve callback and polled by the test. size() takes the lock; the tests index
// `handovers` directly once the expected count has arrived.
struct Received {
  std::mutex mutex;
  std::vector<Handover> handovers;
  std::size_t size() {
    std::lock_guard lock(mutex);
    return handovers.size();
  }
};

// The path must be shorter than sun_path: the copy does not check, and the zeroed struct supplies
// the terminator.
sockaddr_un socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  std::copy(text.begin(), text.end(), address.sun_path);
  return address;
}

// Gives null both when the claim fails, which is also recorded as a test failure, and when the
// place is already taken, so callers check the pointer.
std::unique_ptr<InstanceListener> claim_first(const fs::path& dir) {
  auto claim = claim_single_instance(dir, "com.korvane.app", Handover{{"korvane"}, "/"});
  if (!claim) ADD_FAILURE() << claim.error();
  auto* listener = claim ? std::get_if<std::unique_ptr<InstanceListener>>(&*claim) : nullptr;
  if (listener == nullptr) return nullptr;
  return std::move(*listener);
}

TEST(SingleInstance, ALaterLaunchHandsItsCommandLineToTheFirstAndEnds) {
  testing::TempEnv env;
  auto first = claim_first(env.runtime_dir());
  ASSERT_TRUE(first);
  struct stat info {};
  ASSERT_EQ(stat((env.runtime_dir() / "com.korvane.app.sock").c_str(), &info), 0);
  // The mask drops the file type bits; what remains must let the owner alone use the socket.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  Received received;
  first->serve([&](Handover handover) {
    std::lock_guard lock(received.mutex);
    received.handovers.push_back(std::move(handover));
  });
  // Covers a space, a line break, non-ASCII text, a lone program name, an empty argument and one
  // of 200000 bytes, too long to count on a single read.
  const std::vector<Handover> later = {
      {{"/usr/bin/korvane", "open", "pasta com espaço\ne linha", "ação"}, "/home/u"},
      {{"/usr/bin/korvane"}, "/"},
      {{"/usr/bin/korvane", "", std::string(200000, 'x')}, "/tmp"},
  };
  for (const auto& handover : later) {
    auto claim = claim_single_instance(env.runtime_dir(), "com.korvane.app", handover);
    ASSERT_TRUE(claim) << claim.error();
    EXPECT_TRUE(std::holds_alternative<HandedOver>(*claim));
  }
  ASSERT_TRUE(testing::eventually([&] { return received.size() == later.size(); }));
  // Comparing index by index also demands that the handovers arrive in launch order.
  for (std::size_t i = 0; i < later.size(); ++i) {
    EXPECT_EQ(received.handovers[i].args, later[i].args);
    EXPECT_EQ(received.handovers[i].cwd, later[i].cwd);
  }

  // Another application name is another place.
  auto other = claim_single_instance(env.runtime_dir(), "com.korvane.app.testhost", Handover{});
  ASSERT_TRUE(other);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<InstanceListener>>(*other));
}

TEST(SingleInstance, TheFirstProcessGoneLeavesThePlaceFree) {
  testing::TempEnv env;
  // The listener is destroyed at once, and that must take the socket file with it.
  claim_first(env.runtime_dir()).reset();
  EXPECT_FALSE(fs::exists(env.runtime_dir() / "com.korvane.app.sock"));
  // A socket file left behind by a process that died is replaced.
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = socket_address(env.runtime_dir() / "com.korvane.app.sock");
  // Closing a bound socket leaves its file behind, just as a process that died would.
  ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(stale);
  EXPECT_TRUE(claim_first(env.runtime_dir()));
}

TEST(SingleInstance, AMessageThatIsNotAHandoverIsDropped) {
  testing::TempEnv env;
  auto first = claim_first(env.runtime_dir());
  ASSERT_TRUE(first);
  Received received;
  first->serve([&](Handover handover) {
    std::lock_guard lock(received.mutex);
    received.handovers.push_back(std::move(handover));
  });
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = socket_address(env.runtime_dir() / "com.korvane.app.sock");
  ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(write(fd, "sem terminador", 14), 14);
  // Ends the sending side so that the listener sees the end of the message, while an answer could
  // still be read.
  shutdown(fd, SHUT_WR);
  char answer = 0;
  // A read of 0 means the other end closed without sending a byte.
  EXPECT_EQ(read(fd, &answer, 1), 0) << "no acknowledgement";
  close(fd);
  auto later = claim_single_instance(env.runtime_dir(), "com.korvane.app", Handover{{"korvane"}, "/"});
  ASSERT_TRUE(later);
  // Exactly one: the broken message was not delivered, and the listener still works after it.
  ASSERT_TRUE(testing::eventually([&] { return received.size() == 1; }));
  EXPECT_EQ(received.handovers[0].args, std::vector<std::string>{"korvane"});
}

}  // namespace
}  // namespace korvane
