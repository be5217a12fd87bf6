#include "shell/loopback/server_thread.h"

#include <chrono>

#include <httplib.h>

namespace korvane {

ServerThread::ServerThread(httplib::Server& server) : server_(server) {
  thread_ = std::thread([this] {
    server_.listen_after_bind();
    ended_ = true;
  });
  // The server offers no signal for "listening"; its loop starts within microseconds.
  while (!server_.is_running() && !ended_) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

ServerThread::~ServerThread() { stop(); }

void ServerThread::stop() {
  if (!thread_.joinable()) return;
  server_.stop();
  thread_.join();
}

}  // namespace korvane
