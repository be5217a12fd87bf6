#pragma once
// A desktop notification server for tests: owns org.freedesktop.Notifications on the session
// bus of this process (a private bus, see private_session_bus.h), records every notification
// it is sent, and advertises the capabilities it is given.

#include <memory>
#include <string>
#include <vector>

namespace korvane::testing {

struct ReceivedNotification {
  std::string summary;
  std::string body;
};

class FakeNotificationServer {
 public:
  // Serves on its own connection and thread; ready when the constructor returns.
  explicit FakeNotificationServer(std::vector<std::string> capabilities);
  ~FakeNotificationServer();
  FakeNotificationServer(const FakeNotificationServer&) = delete;
  FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

  bool ready() const;
  std::vector<ReceivedNotification> received() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvane::testing
