#pragma once
// The accept loop of an embedded HTTP server, on a thread of its own.

#include <atomic>
#include <thread>

namespace httplib {
class Server;
}

namespace korvane {

class ServerThread {
 public:
  // Runs the loop of `server`, already bound to its port, and returns once the server accepts
  // connections (or its loop has already ended). From then on stop() always ends the loop: the
  // server ignores a stop that comes before its loop runs, and would then accept forever.
  explicit ServerThread(httplib::Server& server);
  ~ServerThread();
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;

  // Ends the loop and waits for its thread; harmless when called again.
  void stop();

 private:
  httplib::Server& server_;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace korvane
